/*
 * Binds each user-unit kind to one instantiation of the list controller template. The template
 * arguments name the slot entry type, the action that writes a slot, the selection status
 * singleton, the UserData getter for a slot and the row count. The list component calls
 * selectionChanged on each selection change, and dragInsert or dragCopy on a drop. The controller
 * only records the selection and performs set-slot actions; it redraws nothing itself.
 */
#pragma once

#include "data/ApplicationUndoManager.h"
#include "data/UserData.h"
#include "data/UserUnitEditActions.h"
#include "ui/units/SelectedUserDelFXStatus.h"
#include "ui/units/SelectedUserModFXStatus.h"
#include "ui/units/SelectedUserOscStatus.h"
#include "ui/units/SelectedUserRevFXStatus.h"
#include "ui/units/UserListInterfaces.h"

namespace x47390_ui
{
// Hands a user-unit list's selection to its status and turns moves and copies dropped in the list
// into one undo transaction of set-slot actions each. Every action reads its source from a snapshot
// taken before the first one, so overlapping sources and targets get the entries as they were.
template <class Entry, class SetAction, class Status, Entry& (x47390_data::UserData::*slotOf)(int), int numRows>
class UserUnitListController : public ui::UserListControllerInterface
{
public:
    explicit UserUnitListController(x47390_data::UserData* data) : userData(data) {}

    void selectionChanged(const std::vector<int>& rows) override
    {
        // Stores the rows on the shared status, then requests an asynchronous update rather than
        // notifying from inside this call.
        auto* status = Status::getInstance();
        status->selection = rows;
        status->triggerAsyncUpdate();
    }

    void selectionFinished() override {}
    void listRefreshed() override {}

    void dragInsert(const std::vector<int>& newOrder, int) override
    {
        auto* undoManager = application::ApplicationUndoManager::getInstance();
        undoManager->beginNewTransaction("DragInsert");
        // Example: newOrder {2, 0, 1, 3} gives row 0 old row 2, row 1 old row 0, and row 2 old row
        // 1. Without the copy, row 2 would read row 1 after it already held old row 0. Row 3 keeps
        // its entry and gets no action.
        x47390_data::UserData snapshot(*userData);
        // Rows at or past numRows, or past the end of the order, are left alone.
        for (int row = 0; row < numRows && row < (int) newOrder.size(); ++row)
            if (const int source = newOrder[(size_t) row]; source != row)
                undoManager->perform(new SetAction(row, (snapshot.*slotOf)(source)));
    }

    void dragCopy(const std::map<int, int>& targets, int) override
    {
        auto* undoManager = application::ApplicationUndoManager::getInstance();
        undoManager->beginNewTransaction("DragCopy");
        x47390_data::UserData snapshot(*userData);
        // Example: targets {3: 2, 4: 3} write old row 2 into row 3 and old row 3 into row 4, even
        // though row 3 was overwritten just before.
        for (const auto& [target, source] : targets)
            undoManager->perform(new SetAction(target, (snapshot.*slotOf)(source)));
    }

private:
    x47390_data::UserData* userData;
};

// Each kind controller only fixes the template arguments and inherits the constructor that takes
// the user data.
class UserOscListController
    : public UserUnitListController<x47390_data::UserOscData, x47390_action::SetUserOscDataAction,
                                    ui::SelectedUserOscStatus, &x47390_data::UserData::getUserOscData,
                                    x47390_data::UserData::numOscSlots>
{
public:
    using UserUnitListController::UserUnitListController;
};

class UserModFXListController
    : public UserUnitListController<x47390_data::UserModFXData, x47390_action::SetUserModFXDataAction,
                                    ui::SelectedUserModFXStatus, &x47390_data::UserData::getUserModFXData,
                                    x47390_data::UserData::numModFXSlots>
{
public:
    using UserUnitListController::UserUnitListController;
};

class UserDelFXListController
    : public UserUnitListController<x47390_data::UserDelFXData, x47390_action::SetUserDelFXDataAction,
                                    ui::SelectedUserDelFXStatus, &x47390_data::UserData::getUserDelFXData,
                                    x47390_data::UserData::numDelFXSlots>
{
public:
    using UserUnitListController::UserUnitListController;
};

class UserRevFXListController
    : public UserUnitListController<x47390_data::UserRevFXData, x47390_action::SetUserRevFXDataAction,
                                    ui::SelectedUserRevFXStatus, &x47390_data::UserData::getUserRevFXData,
                                    x47390_data::UserData::numRevFXSlots>
{
public:
    using UserUnitListController::UserUnitListController;
};
} // namespace x47390_ui
