/*
 * Builds and reads the var arrays that drags carry, and works out which rows a drop touches.
 * List-form items write through makeListDragDescription and read through readListDragDescription.
 * Preset keys pack a library index and a program number into one int. Each drop calculator refills
 * its own result member on each call and returns a reference to it, so the result holds only until
 * the next call on the same object.
 */
#include "ui/kit/DragItems.h"

#include <algorithm>
#include <limits>
#include <set>

namespace ui
{
namespace
{
bool isListForm(const juce::var& description)
{
    // The values inside the inner array are not checked here; readListDragDescription converts
    // each one with var's int conversion.
    const auto* array = description.getArray();
    return array != nullptr && array->size() >= 2 && array->getReference(0).isString() &&
           array->getReference(1).isArray();
}

bool isFavoriteForm(const juce::var& description)
{
    const auto* array = description.getArray();
    return array != nullptr && array->size() == 3 && array->getReference(0).isString() &&
           array->getReference(1).isInt() && array->getReference(2).isInt();
}

// With 10 bits the mask is 1023, so a key is library * 1024 + program.
constexpr int presetProgramBits = 10;
constexpr int presetProgramMask = (1 << presetProgramBits) - 1;
} // namespace

bool isDragDescriptionOfType(const juce::String& typeName, const juce::var& description)
{
    return isListForm(description) && (*description.getArray())[0].toString() == typeName;
}

juce::var makeListDragDescription(const juce::String& typeName, const std::vector<int>& values)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated((int) values.size());
    for (int value : values)
        list.add(value);
    return juce::Array<juce::var>{juce::var(typeName), juce::var(list)};
}

bool readListDragDescription(const juce::var& description, juce::String& typeName, std::vector<int>& values)
{
    if (!isListForm(description))
        return false;
    const auto& array = *description.getArray();
    typeName = array[0].toString();
    const auto& list = *array.getReference(1).getArray();
    values.clear();
    values.reserve((size_t) list.size());
    for (const auto& value : list)
        values.push_back((int) value);
    return true;
}

void ProgramListDragItem::fromDescription(const juce::var& description)
{
    // readListDragDescription leaves its outputs alone on a wrong shape, so clearing first keeps
    // an unreadable description from leaving the previous rows behind.
    valid = false;
    typeName.clear();
    rows.clear();
    valid = readListDragDescription(description, typeName, rows);
}

juce::var ProgramListDragItem::toDescription() const { return makeListDragDescription(typeName, rows); }

int makePresetDragKey(int libraryIndex, int programNumber)
{
    // The library limit (INT_MAX >> 10) keeps the shift from overflowing. Example: library 2,
    // program 5 gives 2048 + 5 = 2053; program 1024 gives -1.
    if (libraryIndex < 0 || libraryIndex > (std::numeric_limits<int>::max() >> presetProgramBits) ||
        programNumber < 0 || programNumber > presetProgramMask)
        return -1;
    return (libraryIndex << presetProgramBits) | programNumber;
}

// Decoding 2053 gives library 2048 >> 10 = 2 and program 2053 & 1023 = 5.
int getPresetDragKeyLibrary(int key) { return key < 0 ? -1 : key >> presetProgramBits; }

int getPresetDragKeyProgram(int key) { return key < 0 ? -1 : key & presetProgramMask; }

void PresetDataDragItem::fromDescription(const juce::var& description)
{
    valid = false;
    typeName.clear();
    keys.clear();
    valid = readListDragDescription(description, typeName, keys);
}

juce::var PresetDataDragItem::toDescription() const { return makeListDragDescription(typeName, keys); }

bool FavoriteDataDragItem::isFavoriteDataDragItem(const juce::var& description)
{
    return isFavoriteForm(description) && (*description.getArray())[0].toString() == favoriteDataDragItemTypeName;
}

juce::var FavoriteDataDragItem::makeDescription(int bank, int slot)
{
    return juce::Array<juce::var>{juce::var(favoriteDataDragItemTypeName), juce::var(bank), juce::var(slot)};
}

void FavoriteDataDragItem::fromDescription(const juce::var& source)
{
    // The description is stored even when its shape is wrong. Then bank and slot keep the values
    // of the previous read.
    description = source;
    typeName.clear();
    valid = false;
    if (!isFavoriteForm(source))
        return;
    const auto& array = *source.getArray();
    typeName = array[0].toString();
    bank = (int) array[1];
    slot = (int) array[2];
    valid = true;
}

const std::vector<int>& DragInsertOrder::computeNewOrder(int insertRow, const std::vector<int>& movedRows)
{
    newOrder.clear();
    movedPositions.clear();

    std::list<int> remaining(*allRows);
    std::list<int> toMove(movedRows.begin(), movedRows.end());
    std::set<int> removed;

    // n starts as the insert row and drops by one for each moved row that lies before it, so it
    // ends as the number of kept rows that go before the moved block.
    int n = insertRow;
    int kept = 0;
    for (auto it = remaining.begin(); it != remaining.end();)
    {
        // Erasing the match from toMove lets a moved row that appears twice match only once.
        const auto found = std::find(toMove.begin(), toMove.end(), *it);
        if (found == toMove.end())
        {
            ++it;
            ++kept;
            continue;
        }
        removed.insert(*it);
        toMove.erase(found);
        it = remaining.erase(it);
        if (kept < n)
            --n;
    }
    // This holds a negative insert row at 0 and one past the end at the number of kept rows.
    n = std::clamp(n, 0, (int) remaining.size());

    newOrder.reserve(allRows->size());
    auto it = remaining.begin();
    // Example: rows 0 to 4, insertRow 3, moved {1, 4}. Row 1 lies before position 3 and lowers n
    // to 2, while row 4 does not. The kept rows are {0, 2, 3}, the new order is [0, 2, 1, 4, 3],
    // and movedPositions is [2, 3].
    for (int i = 0; i < n; ++i)
        newOrder.push_back(*it++);
    for (int row : movedRows)
    {
        // Rows that were not in the list, and repeats, have nothing to move.
        if (removed.erase(row) == 0)
            continue;
        movedPositions.push_back((int) newOrder.size());
        newOrder.push_back(row);
    }
    newOrder.insert(newOrder.end(), it, remaining.end());
    return newOrder;
}

std::list<int> DragInsertOrder::makeRowList(int count)
{
    std::list<int> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(i);
    return rows;
}

const std::map<int, int>& DragCopyTarget::computeTargets(int dropRow, const std::vector<int>& sourceRows)
{
    targets.clear();
    const int count = (int) sourceRows.size();
    if (count == 0)
        return targets;
    // A block that would run past the end starts earlier. With 10 rows, 3 sources and drop row 8,
    // first is 7, giving rows 7 to 9. With 12 sources, first is -2, so the first two sources get
    // no row.
    const int first = std::min(rowCount - count, dropRow);
    for (int i = 0; i < count; ++i)
        if (first + i >= 0 && first + i < rowCount)
            targets[first + i] = sourceRows[(size_t) i];
    return targets;
}

const std::map<int, int>& DragCopyPreset::computeTargets(int targetRow, const std::vector<int>& keys)
{
    targets.clear();
    if (targetRow < 0)
        return targets;
    // A target at or past the last row gives no targets. With 10 rows, target 8 and 5 keys, row 8
    // gets key 0 and row 9 gets key 1.
    const int count = std::min((int) keys.size(), rowCount - targetRow);
    for (int i = 0; i < count; ++i)
        targets[targetRow + i] = keys[(size_t) i];
    return targets;
}
} // namespace ui
