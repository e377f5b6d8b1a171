#include "forms/MessageQueue.h"

#include <unordered_map>

namespace forms {

namespace {

// Live targets by handle. Handles are never reused, so a message for a destroyed target finds
// nothing instead of a newer window.
struct Targets {
  std::unordered_map<WindowHandle, MessageTarget*> live;
  WindowHandle next = 1;
};

Targets& TargetTable() {
  static Targets targets;
  return targets;
}

}  // namespace

MessageTarget::MessageTarget() {
  Targets& t = TargetTable();
  handle_ = t.next++;
  t.live[handle_] = this;
}

MessageTarget::~MessageTarget() {
  TargetTable().live.erase(handle_);
}

MessageQueue& MessageQueue::Instance() {
  static MessageQueue queue;
  return queue;
}

void MessageQueue::Post(WindowHandle target, int id, std::intptr_t param) {
  queue_.push_back(Message{target, id, param});
  if (wakeUp_) wakeUp_();
}

void MessageQueue::PostQuit(int exitCode) {
  Post(0, WM_QUIT, exitCode);
}

bool MessageQueue::Take(Message& message) {
  if (queue_.empty()) return false;
  message = queue_.front();
  queue_.pop_front();
  return true;
}

void MessageQueue::Dispatch(const Message& message) {
  Targets& t = TargetTable();
  auto it = t.live.find(message.target);
  if (it != t.live.end()) it->second->HandleMessage(message);
}

}  // namespace forms
