// The main block: initialise the application, create the launcher form, run, end.

#include "Unit1.h"
#include "forms/Application.h"

static void MainBlock() {
  forms::Application->Initialize();
  forms::Application->CreateForm(Form1);
  forms::Application->Run();
}

int main(int argc, char** argv) { return forms::RunProgram(argc, argv, MainBlock); }
