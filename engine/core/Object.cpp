/*
 * Gives each object a slot and a generation when it is built, and turns that pair back into a
 * pointer, or null once the object has been invalidated.
 */
#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {

struct SlotEntry {
  Object* target = nullptr;
  uint32_t generation = 1;
};

struct Registry {
  std::vector<SlotEntry> slots{SlotEntry{}};  // slot 0 stays empty
  std::vector<uint32_t> freeSlots;
};

Registry& Reg() {
  // Per thread, as engines are: objects and their references never cross threads.
  thread_local Registry registry;
  return registry;
}

}  // namespace

Object::Object() {
  auto& reg = Reg();
  if (!reg.freeSlots.empty()) {
    slot_ = reg.freeSlots.back();
    reg.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(reg.slots.size());
    reg.slots.emplace_back();
  }
  reg.slots[slot_].target = this;
  generation_ = reg.slots[slot_].generation;
}

Object::~Object() { InvalidateRefs(); }

void Object::InvalidateRefs() {
  // The destructor calls this again after an explicit teardown; without the check the slot would
  // be freed twice and handed to two objects.
  if (slot_ == 0) return;
  auto& reg = Reg();
  auto& entry = reg.slots[slot_];
  entry.target = nullptr;
  // A handle (5, 1) stops matching once slot 5 moves to generation 2, even when a new object
  // reuses the slot.
  ++entry.generation;
  if (entry.generation == 0) entry.generation = 1;
  reg.freeSlots.push_back(slot_);
  slot_ = 0;
}

namespace detail {
Object* ResolveRef(uint32_t slot, uint32_t generation) {
  auto& reg = Reg();
  if (slot >= reg.slots.size()) return nullptr;
  const auto& entry = reg.slots[slot];
  return entry.generation == generation ? entry.target : nullptr;
}
}  // namespace detail

}  // namespace engine
