#include "files/PresetFileManager.h"

#include "data/DataCenter.h"
#include "data/PresetData.h"
#include "data/PresetDataChangeBroadcaster.h"
#include "files/FactoryPresetLibrary.h"
#include "files/FileReader.h"
#include "files/FileReplacer.h"
#include "files/PresetImport.h"
#include "platform/system/SystemFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unordered_set>

#include <fcntl.h>
#include <unistd.h>

namespace x47390_file
{
namespace
{
// A new, uniquely named file in the temporary folder holding the bytes; invalid on failure.
juce::File writeTemporaryFile(const void* data, size_t size, const juce::String& prefix, const juce::String& suffix)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto file = folder.getChildFile(prefix + "-" + juce::String((int) ::getpid()) + "-" +
                                              juce::String::toHexString(random.nextInt()) + suffix);
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const auto* bytes = static_cast<const char*>(data);
        size_t left = size;
        bool ok = true;
        while (ok && left > 0)
        {
            const auto written = ::write(fd, bytes, left);
            if (written < 0 && errno == EINTR)
                continue;
            ok = written > 0;
            if (ok)
            {
                bytes += written;
                left -= static_cast<size_t>(written);
            }
        }
        ok = (::close(fd) == 0) && ok;
        if (ok)
            return file;
        file.deleteFile();
        return {};
    }
    return {};
}

// The list laid out in index order from the records at hand, each under the name of the file it came from;
// an entry without one is passed over, and a record that no entry names is left in records.
void layOut(x47390_data::PresetLibrary& libraries, std::vector<ListedPresetLibrary>* listed,
            const juce::XmlElement& root, PresetRecordsByName& records)
{
    if (listed != nullptr)
        listed->clear();
    for (auto* entry : root.getChildIterator())
    {
        const auto name = presetIndex::installedName(*entry);
        const auto found = records.find(name);
        if (name.isEmpty() || found == records.end() || found->second == nullptr)
            continue;
        if (listed != nullptr)
            listed->push_back({name, found->second->getIdentity()});
        libraries.addPresetData(std::move(found->second));
        records.erase(found);
    }
}

// The list's records by the names of their files, as far as the list still holds the records it was given;
// any other record goes to unknown.
PresetRecordsByName takeListed(x47390_data::PresetLibrary& libraries, const std::vector<ListedPresetLibrary>& listed,
                               std::vector<std::unique_ptr<x47390_data::PresetData>>& unknown)
{
    auto held = libraries.takeAll();
    PresetRecordsByName records;
    const bool known =
        held.size() == listed.size() &&
        std::equal(held.begin(), held.end(), listed.begin(), [](const auto& record, const ListedPresetLibrary& l)
                   { return record->getIdentity() == l.identity; });
    for (size_t i = 0; i < held.size(); ++i)
    {
        if (known && records.count(listed[i].name) == 0)
            records.emplace(listed[i].name, std::move(held[i]));
        else
            unknown.push_back(std::move(held[i]));
    }
    return records;
}

// The list's records with the new ones added, laid out again in index order.
void addToTheList(x47390_data::PresetLibrary& libraries, std::vector<ListedPresetLibrary>& listed,
                  const juce::XmlElement& root, PresetRecordsByName& fresh)
{
    std::vector<std::unique_ptr<x47390_data::PresetData>> unknown;
    auto records = takeListed(libraries, listed, unknown);
    for (auto& library : fresh)
        records.emplace(library.first, std::move(library.second));
    layOut(libraries, &listed, root, records);
}

void tellThePresetObservers()
{
    if (auto* broadcaster = data::PresetDataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->notifyPresetDataChanged();
}

// Tells apart the reads of every manager of this run: a message of one stopped, or of a manager gone, finds
// no read of its number.
unsigned lastReadNumber = 0;

template <class Fn>
void callManager(Fn&& fn)
{
    juce::MessageManager::callAsync(
        [fn]
        {
            if (auto* manager = PresetFileManager::getInstanceWithoutCreating())
                fn(*manager);
        });
}
} // namespace

// Created at start: what saves that a crash cut short left in the folder goes first. The index is read (and an
// unreadable one kept aside); what lies there without an entry waits for the first read, away from the start.
PresetFileManager::PresetFileManager()
{
    const auto folder = getPresetFolder();
    file::FileReplacer::removeStaleTemporaries(folder);
    const PresetIndexLock lock(folder, waitForIndexLock);
    if (!lock.allowsChanges())
    {
        // Nothing another program may be changing is adopted or kept aside: this manager lists no library.
        indexRoot = presetIndex::makeEmpty();
        return;
    }
    indexRoot = std::move(presetIndex::load(folder).root);
}

std::function<juce::File()> PresetFileManager::preferencesFolder;
std::function<bool(int, const juce::File&)> PresetFileManager::waitForIndexLock;

// A read still running stops before the manager goes; its threads touch nothing else of the program.
PresetFileManager::~PresetFileManager() { stopReadingPresetLibraries(); }

juce::File PresetFileManager::getPresetFolder()
{
    const auto folder =
        (preferencesFolder ? preferencesFolder() : platform::applicationPreferencesFolder()).getChildFile(presetFolderName);
    if (!folder.exists())
        folder.createDirectory();
    return folder;
}

juce::File PresetFileManager::getIndexFile()
{
    return getPresetFolder().getChildFile(indexFileName);
}

juce::File PresetFileManager::getInstalledFile(const juce::XmlElement& entry) const
{
    return presetIndex::installedFile(getPresetFolder(), entry);
}

bool PresetFileManager::importPresetFile(const juce::File& file, PresetImport::Failure* failure)
{
    return importLibrary(file, false, failure);
}

bool PresetFileManager::importLibrary(const juce::File& file, bool onlyIntoAnEmptyIndex,
                                      PresetImport::Failure* failure)
{
    auto outcome = PresetImport::run(getPresetFolder(), file, onlyIntoAnEmptyIndex, waitForIndexLock);
    if (outcome.index != nullptr)
        indexRoot = std::move(outcome.index);
    if (failure != nullptr)
        *failure = outcome.failure;
    if (!outcome.installed)
        return false;

    // Only the library installed is new to the list; one imported unchanged keeps its record.
    if (auto* centre = x47390_data::DataCenter::getInstanceWithoutCreating())
    {
        auto& libraries = centre->getPresetLibrary();
        std::vector<std::unique_ptr<x47390_data::PresetData>> unknown;
        auto records = takeListed(libraries, listed, unknown);
        if (auto& held = records[outcome.installedAs]; held == nullptr || !outcome.unchanged)
            held = std::move(outcome.library);
        layOut(libraries, &listed, *indexRoot, records);
        tellThePresetObservers();
    }
    return true;
}

PresetFolderRead PresetFileManager::prepareRead(bool keepListed) const
{
    std::unordered_set<std::string> listedNames;
    if (keepListed)
        for (const auto& l : listed)
            listedNames.insert(l.name.toStdString());
    return PresetFolderRead(getPresetFolder(), *indexRoot, listedNames, passedOver);
}

PresetRecordsByName PresetFileManager::adoptUnnamedLibraries(PresetFolderRead& read)
{
    return read.adoptUnnamed(waitForIndexLock, passedOver, indexRoot);
}

int PresetFileManager::reloadInto(x47390_data::PresetLibrary& libraries, bool isDataCentreList)
{
    auto read = prepareRead(false);
    // The records held so far go one by one, each just before its place is read again: what they free is
    // taken by the next reads instead of going back to the system and being faulted in anew.
    auto previous = libraries.takeAll();
    const std::atomic<bool> neverStop{false};
    read.readEntries(previous, neverStop, nullptr);
    previous.clear();
    read.readUnnamed(neverStop);

    auto records = adoptUnnamedLibraries(read);
    for (size_t i = 0; i < read.entryCount(); ++i)
        if (read.entryLibrary(i) != nullptr)
            records.emplace(read.entryName(i), std::move(read.entryLibrary(i)));
    std::vector<ListedPresetLibrary> laidOut;
    layOut(libraries, &laidOut, *indexRoot, records);
    const int code = read.firstError(*indexRoot, laidOut);
    if (isDataCentreList)
        listed = std::move(laidOut);
    return code;
}

int PresetFileManager::reloadPresetLibraries(x47390_data::PresetLibrary& libraries)
{
    auto* centre = x47390_data::DataCenter::getInstanceWithoutCreating();
    return reloadInto(libraries, centre != nullptr && &centre->getPresetLibrary() == &libraries);
}

int PresetFileManager::reloadPresetLibraries()
{
    stopReadingPresetLibraries();
    const int code = reloadInto(x47390_data::DataCenter::getInstance()->getPresetLibrary(), true);
    data::PresetDataChangeBroadcaster::getInstance()->notifyPresetDataChanged();
    return code;
}

struct PresetFileManager::Reading
{
    unsigned number = 0;
    std::function<void(int)> whenRead;
    // The entries the list has dealt with, in index order (message thread).
    size_t listedUpTo = 0;
    std::atomic<bool> stepAsked{false};
    // Made once the read begins; goes first, its thread stopped, as its steps ask through stepAsked.
    std::unique_ptr<PresetFolderReadThread> thread;
};

std::function<void(std::function<void()>)> PresetFileManager::deferReading;

void PresetFileManager::startReadingPresetLibraries(std::function<void(int)> whenRead)
{
    stopReadingPresetLibraries();
    reading = std::make_unique<Reading>();
    const auto number = ++lastReadNumber;
    reading->number = number;
    reading->whenRead = std::move(whenRead);
    const auto begin = [number]
    {
        if (auto* manager = getInstanceWithoutCreating())
            manager->beginReading(number);
    };
    // From the message loop, once deferReading lets it: at start, the window is made and drawn first.
    juce::MessageManager::callAsync(
        [begin]
        {
            if (deferReading)
                deferReading(begin);
            else
                begin();
        });
}

void PresetFileManager::beginReading(unsigned number)
{
    if (reading == nullptr || reading->number != number || reading->thread != nullptr)
        return;
    auto& r = *reading;
    // What the list holds of the index stays; anything else in it goes, freed on the reading thread.
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    std::vector<std::unique_ptr<x47390_data::PresetData>> dropped;
    auto records = takeListed(libraries, listed, dropped);
    layOut(libraries, &listed, *indexRoot, records);
    for (auto& record : records)
        dropped.push_back(std::move(record.second));

    auto read = prepareRead(true);
    libraries.setReadingProgress({0, (int) read.entryCount()});
    tellThePresetObservers();

    r.thread = std::make_unique<PresetFolderReadThread>(
        std::move(read), std::move(dropped),
        [&r, number]
        {
            if (!r.stepAsked.exchange(true))
                callManager([number](PresetFileManager& manager) { manager.takeReadLibraries(number); });
        });
}

// A step on the message thread: the list takes the next libraries read, in index order, a few at a time.
void PresetFileManager::takeReadLibraries(unsigned number)
{
    if (reading == nullptr || reading->number != number || reading->thread == nullptr)
        return;
    auto& r = *reading;
    auto& thread = *r.thread;
    auto& read = thread.read();
    r.stepAsked = false;
    const auto count = read.entryCount();
    PresetRecordsByName fresh;
    int taken = 0;
    for (; r.listedUpTo < count && thread.isEntryRead(r.listedUpTo) && taken < maximumListedInOneStep; ++r.listedUpTo)
        if (auto& library = read.entryLibrary(r.listedUpTo); library != nullptr)
        {
            fresh.emplace(read.entryName(r.listedUpTo), std::move(library));
            ++taken;
        }

    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    // A library listed meanwhile (an import) keeps its record.
    if (!fresh.empty())
        addToTheList(libraries, listed, *indexRoot, fresh);
    libraries.setReadingProgress({(int) r.listedUpTo, (int) count});
    tellThePresetObservers();

    if (r.listedUpTo == count && thread.isDone())
        finishReading();
    else if (r.listedUpTo < count && thread.isEntryRead(r.listedUpTo) && !r.stepAsked.exchange(true))
        callManager([number](PresetFileManager& manager) { manager.takeReadLibraries(number); });
}

void PresetFileManager::finishReading()
{
    reading->thread->join();
    const auto r = std::move(reading);
    auto& read = r->thread->read();
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    if (auto adopted = adoptUnnamedLibraries(read); !adopted.empty())
        addToTheList(libraries, listed, *indexRoot, adopted);
    if (factoryInstallAwaitsTheRead)
    {
        factoryInstallAwaitsTheRead = false;
        installFactoryPresetLibrary();
    }
    libraries.setReadingProgress({});
    tellThePresetObservers();
    if (r->whenRead)
        r->whenRead(read.firstError(*indexRoot, listed));
}

void PresetFileManager::stopReadingPresetLibraries()
{
    if (reading == nullptr)
        return;
    reading.reset();
    if (auto* centre = x47390_data::DataCenter::getInstanceWithoutCreating();
        centre != nullptr && centre->getPresetLibrary().getReadingProgress().isReading())
    {
        centre->getPresetLibrary().setReadingProgress({});
        tellThePresetObservers();
    }
}

bool PresetFileManager::installFactoryPresetLibrary()
{
    if (indexRoot->getNumChildElements() > 0)
        return false;
    // Libraries lying there unnamed (an index lost) are the user's: the read adopts them first.
    const auto folder = getPresetFolder();
    for (const auto& name : listPresetLibraryNames(folder))
        if (const auto before = passedOver.find(name);
            before == passedOver.end() ||
            !(before->second == PresetFileStamp::of(folder.getChildFile(juce::String::fromUTF8(name.c_str())))))
        {
            factoryInstallAwaitsTheRead = true;
            return false;
        }
    const auto temporary = writeTemporaryFile(getFactoryPresetLibraryData(), getFactoryPresetLibrarySize(),
                                              "TempPresetData", ".snvrpreset");
    if (temporary == juce::File())
        return false;
    const bool installed = importLibrary(temporary, true);
    temporary.deleteFile();
    return installed;
}
} // namespace x47390_file
