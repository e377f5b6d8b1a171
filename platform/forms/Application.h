#pragma once
// The application object: create-form with the main-form rule, the run step, the terminate
// request, the exception display, the title, and the end of the program. One per process,
// reached through the global Application.

#include <exception>
#include <string>

#include "forms/Component.h"
#include "forms/Form.h"
#include "forms/Published.h"

namespace forms {

// The start-up show command: 10 (show default) on Linux; tests set 3 (maximised) or 7
// (minimised without activating).
extern int StartupShowCommand;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  const char* ClassName() const override { return "TApplication"; }

  // The initialise step: nothing this program relies on.
  void Initialize();

  // Allocates a T, stores it in reference, constructs it owned by the application, and makes it
  // the main form when it is the first form whose construction returns. A failed construction
  // resets reference to nullptr and raises on.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T();
    reference = form;
    try {
      Published<T> published(*form);
      T::Publish(published);
      form->Construct(this, published);
    } catch (...) {
      delete form;
      reference = nullptr;
      throw;
    }
    FormConstructed(*form);
  }

  // Shows the main form and handles messages until the quit request; returns at once without a
  // main form.
  void Run();
  // Posts the quit request; returns at once.
  void Terminate();
  // Handles the messages that are waiting (the quit request sets Terminated).
  void ProcessMessages();
  // The exception display, called inside a catch: EAbort is dropped, anything else shown in a
  // modal box captioned with the title.
  void HandleException(rtl::TObject* sender);
  void ShowException(const std::string& message);

  TForm* MainForm() const { return mainForm_; }
  bool Terminated() const { return terminated_; }
  bool Running() const { return running_; }
  std::string Title;

  // Destroys the owned forms, the last one added first (the end step of the run step).
  void DestroyForms();

 private:
  friend class TForm;
  void FormConstructed(TForm& form);
  void FormDestroyed(TForm& form);
  // Dispatches one taken message; an exception from its handler goes to the exception display.
  void DispatchGuarded(const Message& message);
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool running_ = false;
};

extern TApplication* Application;

// The title rule: of the path's first 255 characters the part after the last "/", cut at its
// first ".", every character after the first in lower case.
std::string TitleFromExecutable(const std::string& path);

// The full-stop rule of the exception display.
std::string MessageWithFullStop(const std::string& message);

// Runs a program's main block with the run-time library around it: makes the application object,
// runs the block, frees the application. An exception escaping the block reaches the last-resort
// handler ("Application Error", exit code 1). Returns the exit code.
int RunProgram(int argc, char** argv, void (*mainBlock)());

}  // namespace forms
