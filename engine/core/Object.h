// Object: identity shared by scene objects and components, and Ref<T>, a weak reference that
// reads as empty once its target is destroyed. Does not own anything; single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  [[nodiscard]] uint32_t Slot() const { return slot_; }
  [[nodiscard]] uint32_t Generation() const { return generation_; }
  // True once destroyed (the memory may still be around until the end of the frame).
  [[nodiscard]] bool IsDestroyed() const { return slot_ == 0; }

 protected:
  // Detaches this object from every Ref at once; called by destruction.
  void InvalidateRefs();

 private:
  uint32_t slot_;
  uint32_t generation_;
};

namespace detail {
Object* ResolveRef(uint32_t slot, uint32_t generation);
}

// A generational handle: 8 bytes, never dangles. Zero is empty.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target)  // NOLINT(google-explicit-constructor)
      : slot_(target ? target->Slot() : 0), generation_(target ? target->Generation() : 0) {}
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <typename U>
  Ref(const Ref<U>& other)  // NOLINT(google-explicit-constructor)
      : Ref(static_cast<T*>(other.Get())) {}

  [[nodiscard]] T* Get() const {
    return slot_ ? static_cast<T*>(detail::ResolveRef(slot_, generation_)) : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { slot_ = generation_ = 0; }
  // Whether this handle names `target`, without looking it up (cheap in long lists).
  [[nodiscard]] bool Is(const T* target) const {
    return target && slot_ == target->Slot() && generation_ == target->Generation();
  }

  friend bool operator==(const Ref& a, const Ref& b) {
    return a.Get() == b.Get();
  }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace engine
