#include "app/UDEViDI.h"

#include "session/UDEViDISessionObjectFactory.h"
#include "ui/UMainForm.h"

void TDEViDI::CreateSessionObjectFactory() { SessionObjectFactory = std::make_unique<TDEViDISessionObjectFactory>(); }

void TDEViDI::RunGUI() {
    RunMainWindow("Brindlemoor", [this](const std::string& message) { HandleException(message); });
}
