/*
 * Asks the user before a write to the device or of user data. Both go through one template, which
 * returns true without asking when the "WarnBeforeWriting" preference is off, and false when a
 * modal dialog is already open.
 */
#include "app/WriteConfirmation.h"

#include "settings/CJQZResource.h"
#include "settings/PreferencesData.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/WriteWarningComponents.h"

namespace
{
template <class Panel>
bool confirmWithPanel(const char* titleKey)
{
    if (!x47390_preferences::PreferencesData::getInstance()->getBoolValue("WarnBeforeWriting", true))
        return true;

    ui::ScopedModalDialog modal;
    // A second modal dialog is never stacked on an open one; the write is declined instead.
    if (modal.wasAlreadyOpen())
        return false;
    Panel panel;
    // Any nonzero dialog result counts as consent.
    return ui::runModalDialog(panel, CJQZResource::getInstance()->getString(titleKey)) != 0;
}
} // namespace

bool confirmWriteToDevice() { return confirmWithPanel<WriteWarningComponent>("WriteWarningDialogTitle"); }

bool confirmWriteUserData()
{
    return confirmWithPanel<WriteUserDataWarningComponent>("WriteUserDataWarningDialogTitle");
}
