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

#include "pictureservice.h"

namespace {
PictureService *pictureService = nullptr;
}

PictureService *PictureService::instance() { return pictureService; }
void PictureService::setInstance(PictureService *service) { pictureService = service; }

#include "itempicker.h"

namespace {
ItemPickerService *itemPickerService = nullptr;
}

ItemPickerService *ItemPickerService::instance() { return itemPickerService; }
void ItemPickerService::setInstance(ItemPickerService *service) { itemPickerService = service; }
