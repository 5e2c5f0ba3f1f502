#include "commandhost.h"

namespace {
CommandHost *commandHost = nullptr;
HelpService *helpService = nullptr;
}

CommandHost *CommandHost::instance() { return commandHost; }
void CommandHost::setInstance(CommandHost *host) { commandHost = host; }
HelpService *HelpService::instance() { return helpService; }
void HelpService::setInstance(HelpService *service) { helpService = service; }

#include "printservice.h"

namespace {
PrintService *printService = nullptr;
}

PrintService *PrintService::instance() { return printService; }
void PrintService::setInstance(PrintService *service) { printService = service; }
