// Event<Args...>: a multicast callback with RAII connections. Listeners may add or remove
// listeners (themselves included) during a raise; a listener removed mid-raise is not called by
// Raise (RaiseToAllSubscribed calls it still).
// Does not queue or defer: Raise calls listeners at once, in subscription order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
struct EventCore {
  virtual ~EventCore() = default;
  virtual void Disconnect(uint64_t id) = 0;
};
}  // namespace detail

// Breaks its link when it goes out of scope or on Disconnect(). Move-only.
class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<detail::EventCore> core, uint64_t id) : core_(std::move(core)), id_(id) {}
  Connection(Connection&& other) noexcept : core_(std::move(other.core_)), id_(other.id_) {
    other.id_ = 0;
  }
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      core_ = std::move(other.core_);
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  void Disconnect() {
    if (id_ == 0) return;
    if (auto core = core_.lock()) core->Disconnect(id_);
    id_ = 0;
    core_.reset();
  }
  [[nodiscard]] bool Connected() const { return id_ != 0 && !core_.expired(); }

 private:
  std::weak_ptr<detail::EventCore> core_;
  uint64_t id_ = 0;
};

// Tag for events that start out holding one listener that does nothing, so that they always
// report listeners.
struct StartsWithNoOpListener {};
inline constexpr StartsWithNoOpListener kNoOpListener{};

template <typename... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  Event() : core_(std::make_shared<Core>()) {}
  explicit Event(StartsWithNoOpListener) : Event() {
    startsWithNoOp_ = true;
    ConnectForever([](Args...) {});
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Subscribes; the listener stays until the returned connection is dropped or disconnected.
  [[nodiscard]] Connection Connect(Listener listener) {
    return Connection(core_, core_->Add(std::move(listener)));
  }
  // Subscribes for the life of the event (for the do-nothing starting listeners and tests).
  void ConnectForever(Listener listener) { core_->Add(std::move(listener)); }

  [[nodiscard]] bool HasListeners() const { return core_->live > 0; }
  [[nodiscard]] size_t ListenerCount() const { return core_->live; }

  void Raise(Args... args) const {
    auto core = core_;  // keeps the list alive even if the event's owner goes away mid-raise
    ++core->raising;
    // Listeners added during the raise are not called by it.
    const size_t count = core->entries.size();
    for (size_t i = 0; i < count; ++i) {
      if (core->entries[i].id == 0) continue;
      Listener fn = core->entries[i].fn;  // copy: the entry may be removed while running
      fn(args...);
    }
    if (--core->raising == 0) core->Compact();
  }

  // Calls every listener that was subscribed when the raise began, even one that an earlier
  // listener removes meanwhile (Raise skips those): for lists whose handlers may replace the
  // whole list from inside a raise, such as a button's tap handlers.
  void RaiseToAllSubscribed(Args... args) const {
    std::vector<Listener> subscribed;
    subscribed.reserve(core_->live);
    for (const auto& e : core_->entries)
      if (e.id != 0) subscribed.push_back(e.fn);
    // Only the copies are touched from here on: a listener may destroy the event itself.
    for (const auto& fn : subscribed) fn(args...);
  }

  void Clear() {
    for (auto& e : core_->entries) e.id = 0;
    core_->live = 0;
    if (core_->raising == 0) core_->Compact();
  }

  // Back to how it was made (no listeners, or only the do-nothing one), as in a fresh process.
  // Connections made before no longer count as connected; a raise under way finishes on the
  // old list.
  void Reset() {
    core_ = std::make_shared<Core>();
    if (startsWithNoOp_) ConnectForever([](Args...) {});
  }

 private:
  struct Entry {
    uint64_t id;
    Listener fn;
  };
  struct Core final : detail::EventCore {
    std::vector<Entry> entries;
    uint64_t nextId = 1;
    size_t live = 0;
    int raising = 0;

    uint64_t Add(Listener fn) {
      entries.push_back({nextId, std::move(fn)});
      ++live;
      return nextId++;
    }
    void Disconnect(uint64_t id) override {
      for (auto& e : entries) {
        if (e.id == id) {
          e.id = 0;
          --live;
          break;
        }
      }
      if (raising == 0) Compact();
    }
    void Compact() {
      std::erase_if(entries, [](const Entry& e) { return e.id == 0; });
    }
  };
  std::shared_ptr<Core> core_;
  bool startsWithNoOp_ = false;
};

}  // namespace engine
