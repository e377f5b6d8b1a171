#pragma once
// The GUI thread's message queue: messages posted to window handles, and the quit request. A
// MessageTarget gets a handle when it is made and loses it when it is destroyed; a message whose
// target is gone is dropped. Single-threaded: posts come from the GUI thread itself (handlers,
// and the screen translating user input).

#include <cstdint>
#include <deque>
#include <functional>

namespace forms {

using WindowHandle = std::uint32_t;  // 0: none

enum MessageId : int {
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_COMMAND = 0x0111,  // a button click
  WM_USER = 0x0400,
};

struct Message {
  WindowHandle target = 0;
  int id = 0;
  std::intptr_t param = 0;
};

class MessageTarget {
 public:
  MessageTarget();
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;
  WindowHandle Handle() const { return handle_; }
  virtual void HandleMessage(const Message& message) = 0;

 private:
  WindowHandle handle_;
};

class MessageQueue {
 public:
  static MessageQueue& Instance();
  void Post(WindowHandle target, int id, std::intptr_t param = 0);
  void PostQuit(int exitCode);
  // Takes the next message without waiting; false when none is waiting.
  bool Take(Message& message);
  bool Empty() const { return queue_.empty(); }
  // Sends a taken message to its target, if the target still exists.
  static void Dispatch(const Message& message);
  void Clear() { queue_.clear(); }
  // Called after every post, so that a screen idling in its windowing system's wait wakes up.
  void SetWakeUp(std::function<void()> wakeUp) { wakeUp_ = std::move(wakeUp); }

 private:
  std::deque<Message> queue_;
  std::function<void()> wakeUp_;
};

}  // namespace forms
