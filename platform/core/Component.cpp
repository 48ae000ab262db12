// Component: enabling, timed sequences, delayed calls and operations called by name.
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"

namespace eng {

Transform& Component::GetTransform() const { return entity_->GetTransform(); }
Engine& Component::GetEngine() const { return Engine::Current(); }

// Runs when a type has no override of its own, and records that on the shared liveType_; an
// override that calls this base version sets the same mark.
void Component::OnFrame() {
  if (liveType_) liveType_->noFrameStep = true;
}

// Setting the same value again notifies nobody. The flag changes before the engine is told, and
// without an entity or a current engine it is all that changes.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (entity_)
    if (Engine* engine = Engine::CurrentOrNull()) engine->OnComponentEnabledChanged(*this);
}

void Component::AddBinding(std::unique_ptr<Binding> binding) {
  if (!bindings_) bindings_ = std::make_unique<Bindings>();
  bindings_->list.push_back(std::move(binding));
  // A component that is already live connects the newcomer at once; otherwise it waits in the list
  // for ConnectBindings.
  if (live_ && bindings_->Allowed()) bindings_->list.back()->Connect();
}

// Only stores the condition: bindings already connected stay so, and it is consulted at the next
// connect.
void Component::SetBindingCondition(bool (*condition)()) {
  if (!bindings_) bindings_ = std::make_unique<Bindings>();
  bindings_->condition = condition;
}

void Component::ConnectBindings() {
  if (!bindings_ || !bindings_->Allowed()) return;
  // Indexing with the size read afresh keeps the loop valid even if a Connect adds a binding and
  // the vector reallocates.
  for (size_t i = 0; i < bindings_->list.size(); ++i) bindings_->list[i]->Connect();
}

// The condition is not asked here, so bindings made while it held are still undone after it turns
// false.
void Component::DisconnectBindings() {
  if (!bindings_) return;
  for (size_t i = 0; i < bindings_->list.size(); ++i) bindings_->list[i]->Disconnect();
}

std::string Component::TypeName() const { return GetEngine().Types().NameOf(typeid(*this)); }

SequenceRef Component::StartSequence(Sequence sequence) {
  // The component's own enabled flag is not tested: a disabled component on an active entity may
  // still start a sequence. Refusal logs an error and returns an empty reference.
  if (!entity_ || !entity_->ActiveInHierarchy() || IsDestroyPending()) {
    const char* why = IsDestroyPending() ? "it is being destroyed" : "its entity is inactive";
    Log::Error(TypeName() + " on '" + (entity_ ? entity_->Path() : std::string("?")) +
               "' cannot start a timed sequence: " + why);
    return {};
  }
  return GetEngine().Sequences().Start(*this, std::move(sequence));
}

void Component::StopSequence(const SequenceRef& sequence) { GetEngine().Sequences().Stop(sequence); }
void Component::StopAllSequences() { GetEngine().Sequences().StopOwnedBy(*this); }

void Component::CallLater(std::string_view operation, float delay) {
  Engine& engine = GetEngine();
  // The delay becomes an absolute engine time, so a delay of 2 at time 10 is due at 12. The name
  // is copied because the caller's view may not last until then.
  engine.Sequences().CallLater(*this, std::string(operation), engine.Time() + delay);
}

void Component::CancelCall(std::string_view operation) { GetEngine().Sequences().CancelCalls(*this, operation); }

void Component::RunLater(float delay, std::function<void()> action) {
  Engine& engine = GetEngine();
  engine.Sequences().RunLater(*this, engine.Time() + delay, std::move(action));
}

bool Component::CallOperation(std::string_view operation, const OpArg& argument) {
  // typeid(*this) gives the most derived type, so operations are looked up on the actual component
  // class, not on Component.
  const ClassInfo* info = GetEngine().Types().Find(typeid(*this));
  const OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
  if (!op) {
    Log::Error(TypeName() + " has no operation '" + std::string(operation) + "'");
    return false;
  }
  OpArg arg = argument;
  // An int is widened for a Float operation, so 3 arrives as 3.0; no other conversion is made, and
  // a float given to an int operation is refused below.
  if (op->arg == ArgKind::Float && std::holds_alternative<int>(arg)) arg = static_cast<float>(std::get<int>(arg));
  if (ArgKindOf(arg) != op->arg) {
    Log::Error(TypeName() + "." + op->name + " takes " + std::string(ArgKindName(op->arg)) + ", not " +
               std::string(ArgKindName(ArgKindOf(arg))));
    return false;
  }
  op->call(*this, arg);
  // True means the operation was found and called with a matching argument; it says nothing about
  // what the operation achieved.
  return true;
}

}  // namespace eng
