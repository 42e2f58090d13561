/*
 * Builds user-interface objects from a bundle and stands in as their host. GuiHost looks up a
 * subtype-2 description and builds a GuiModule, which creates the object through the bundle's
 * factory and then, if asked, sends every pin default and calls initialize. Host values go to
 * whichever view the object answered, current (IMpUserInterface2B) or first-generation
 * (IMpUserInterface). Everything the object calls back is recorded in public vectors. A
 * transmitted value returns to its own pin at once (nested at most kMaxEchoDepth deep), is held in
 * echoes_ until deliverEchoes or settleEchoes runs, or is dropped, as GuiHost::echo says.
 */
#include "ui_host.h"

#include "counted.h"

#include "mp_sdk_gui.h"
#include "processing_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace qwhost
{
namespace
{
// A failed stat (no such file) and a directory both give false.
bool isRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A null out is skipped; the length is narrowed to int32_t.
void fill(gmpi::IString* out, const std::string& text)
{
    if (out)
        out->setData(text.data(), static_cast<int32_t>(text.size()));
}

// Deeper than this, an echo inside the call waits for deliverEchoes instead.
constexpr int kMaxEchoDepth = 32;
} // namespace

// ---------------------------------------------------------------------------
// GuiHost

std::unique_ptr<GuiModule> GuiHost::create(std::shared_ptr<Bundle> bundle, const std::wstring& id, bool start)
{
    // Only descriptions of subtype GUI2 count here.
    const ModuleInfo* info = bundle->metadata().find(id, gmpi::MP_SUB_TYPE_GUI2);
    if (!info)
        throw Error("no user-interface module " + gmpi_sdk::toUtf8(id) + " is described for bundle '" + bundle->path() +
                    "'");
    // prepare runs before createObject, so interfaces it adds with answer are already in place
    // when setHost runs and the object starts asking for them.
    std::unique_ptr<GuiModule> g(new GuiModule(*this, std::move(bundle), *info));
    if (prepare)
        prepare(*g);
    g->createObject();
    if (start)
    {
        // Defaults go in before initialize. If a default does not encode, setDefaults throws and
        // the unique_ptr destroys the half-made module.
        g->setDefaults();
        g->initialize();
    }
    return g;
}

void GuiHost::addResource(const std::string& name, const std::string& type, const std::string& path)
{
    resources_[{name, type}] = path;
}

std::string GuiHost::resolve(const std::string& name) const
{
    // Confinement wins over everything, so even an absolute name lands in the resource folder.
    if (confineFiles)
        return confinedPath(resourceFolder, name);
    // Only a leading '/' marks a name as absolute. With folder "." the name "a.png" gives
    // "./a.png".
    if (!name.empty() && name[0] == '/')
        return name;
    if (name.empty())
        return resourceFolder;
    return resourceFolder + "/" + name;
}

std::string GuiHost::findResource(const std::string& name, const std::string& type) const
{
    // A resource added with addResource wins, even under an empty name. With no such entry, an
    // empty name gives an empty path rather than the folder.
    auto it = resources_.find({name, type});
    if (it != resources_.end())
        return it->second;
    if (name.empty())
        return {};
    const std::string path = resolve(name);
    return isRegularFile(path) ? path : std::string();
}

// ---------------------------------------------------------------------------
// GuiModule

GuiModule::GuiModule(GuiHost& world, std::shared_ptr<Bundle> bundle, const ModuleInfo& info)
    : world_(world), bundle_(std::move(bundle)), info_(&info)
{
    // Ids run on across the copies. If A is plain, B auto-duplicates and C is plain, a count of 2
    // gives A=0, B=1 and 2, C=3. A negative count gives B no copies, and C becomes 1.
    int id = 0;
    for (auto& p : info.pins)
    {
        const int copies = p.autoDuplicate ? std::max(world.autoDuplicateCount, 0) : 1;
        for (int c = 0; c < copies; ++c)
            pins_.push_back({id++, &p});
    }
}

void GuiModule::createObject()
{
    void* obj = nullptr;
    const int32_t r = bundle_->factory()->createInstance(info_->id.c_str(), gmpi::MP_SUB_TYPE_GUI2,
                                                         static_cast<gmpi::IMpUserInterfaceHost2*>(this), &obj);
    if (r != gmpi::MP_OK || !obj)
        throw Error("the factory of '" + bundle_->path() + "' refused user-interface object " +
                    gmpi_sdk::toUtf8(info_->id) + " (code " + std::to_string(r) + ")");
    object_ = static_cast<gmpi::IMpUnknown*>(obj);
    void* view = nullptr;
    // The current view is preferred. The result of setHost is stored in setHostResult and is not
    // checked.
    if (object_->queryInterface(gmpi::MP_IID_GUI_PLUGIN2B, &view) == gmpi::MP_OK && view)
    {
        ui_ = static_cast<gmpi::IMpUserInterface2B*>(view);
        setHostResult = ui_->setHost(static_cast<gmpi::IMpUserInterfaceHost2*>(this));
        return;
    }
    if (object_->queryInterface(gmpi::MP_IID_GUI_PLUGIN, &view) == gmpi::MP_OK && view)
    {
        legacy_ = static_cast<gmpi::IMpUserInterface*>(view);
        return; // the factory gave it the host
    }
    // object_ stays set here, so the destructor still releases it.
    throw Error(gmpi_sdk::toUtf8(info_->id) + " does not answer a user-interface interface");
}

// The views and the object are released before the answered interfaces, as answer promises.
// refCount_ starts at 1 for the module itself, so anything above 1 left now is added to the host's
// leak count.
GuiModule::~GuiModule()
{
    if (ui_)
        ui_->release();
    if (legacy_)
        legacy_->release();
    if (object_)
        object_->release();
    for (auto& a : answers_)
        a.second->release();
    world_.leakedHostReferences += refCount_ - 1;
}

// Each pointer is nulled before its release, so calls the object makes while it goes find no view
// and return MP_FAIL.
void GuiModule::releaseObject()
{
    // Cleared before the releases: the object may call back while it goes.
    gmpi::IMpUnknown* object = std::exchange(object_, nullptr);
    gmpi::IMpUserInterface2B* ui = std::exchange(ui_, nullptr);
    gmpi::IMpUserInterface* legacy = std::exchange(legacy_, nullptr);
    if (ui)
        ui->release();
    if (legacy)
        legacy->release();
    if (object)
        object->release();
}

void GuiModule::answer(const gmpi::MpGuid& iid, gmpi::IMpUnknown* object)
{
    if (!object)
        return;
    // The reference is added before the old one is dropped, so answering the same object again
    // never frees it in between. A null object leaves any earlier answer in place.
    object->addRef();
    for (auto& a : answers_)
        if (a.first == iid)
        {
            a.second->release();
            a.second = object;
            return;
        }
    answers_.push_back({iid, object});
}

GuiPinOwner* GuiModule::pinOwner() const
{
    // Objects of our bundles hand out their primary view, which starts the base.
    if (ui_)
        return static_cast<MpGuiBase2*>(ui_);
    if (legacy_)
        return static_cast<MpGuiBase_base*>(legacy_);
    return nullptr;
}

const PinInfo& GuiModule::pinInfo(int pin) const
{
    // Ids are positions in pins_, so the range check is enough.
    if (pin < 0 || pin >= pinCount())
        throw Error("module " + gmpi_sdk::toUtf8(info_->id) + " has no pin " + std::to_string(pin));
    return *pins_[static_cast<size_t>(pin)].info;
}

int GuiModule::pin(const std::string& name) const
{
    // Copies of an auto-duplicated pin share one name, so this gives the id of the first copy.
    for (auto& p : pins_)
        if (p.info->name == name)
            return p.id;
    throw Error("user-interface module " + gmpi_sdk::toUtf8(info_->id) + " has no pin named '" + name + "'");
}

// ---------------------------------------------------------------------------
// Host values

int32_t GuiModule::setPinOnly(int pin, const void* data, int size, int voice)
{
    // This is true before createObject succeeds and after releaseObject.
    if (!ui_ && !legacy_)
        return gmpi::MP_FAIL;
    if (ui_)
        return ui_->setPin(pin, voice, size, data);
    return legacy_->setPin(pin, voice, size, const_cast<void*>(data));
}

int32_t GuiModule::notifyPin(int pin, int voice)
{
    if (!ui_ && !legacy_)
        return gmpi::MP_FAIL;
    return ui_ ? ui_->notifyPin(pin, voice) : legacy_->notifyPin(pin, voice);
}

int32_t GuiModule::initialize()
{
    if (!ui_ && !legacy_)
        return gmpi::MP_FAIL;
    return ui_ ? ui_->initialize() : legacy_->initialize();
}

int32_t GuiModule::messageFromAudio(int id, const void* data, int size)
{
    if (!ui_ && !legacy_)
        return gmpi::MP_FAIL;
    if (ui_)
        return ui_->receiveMessageFromAudio(id, size, data);
    return legacy_->receiveMessageFromAudio(id, size, const_cast<void*>(data));
}

// Results of setPinOnly and notifyPin are ignored. Empty data goes out as a null pointer with size
// 0.
void GuiModule::set(int pin, const void* data, int size, int voice)
{
    // The module may change the caller's buffer from its handler; it gets a copy.
    std::vector<uint8_t> bytes;
    if (data && size > 0)
        bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    setPinOnly(pin, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), voice);
    notifyPin(pin, voice);
}

// A bool goes out as one byte.
void GuiModule::setBool(int pin, bool v, int voice)
{
    set(pin, &v, 1, voice);
}

// The byte size is counted as four per character.
void GuiModule::setText(int pin, const std::wstring& v, int voice)
{
    set(pin, v.data(), static_cast<int>(v.size() * 4), voice);
}

void GuiModule::setBlob(int pin, const std::vector<uint8_t>& v, int voice)
{
    set(pin, v.data(), static_cast<int>(v.size()), voice);
}

bool GuiModule::setFromText(int pin, const std::string& text, std::string& why, int voice)
{
    const PinInfo& info = pinInfo(pin);
    std::vector<uint8_t> bytes;
    // On failure nothing is sent, and why holds the reason.
    if (!encodePinValue(info.datatype, text, bytes, why))
        return false;
    set(pin, bytes.data(), static_cast<int>(bytes.size()), voice);
    return true;
}

void GuiModule::setDefaults()
{
    for (auto& p : pins_)
    {
        const PinInfo& info = *p.info;
        // MIDI and audio pins get no default. Every other pin, including one whose default text is
        // empty, must encode or creation fails.
        if (info.datatype == gmpi::MP_MIDI || info.datatype == gmpi::MP_AUDIO)
            continue;
        std::string why;
        if (!setFromText(p.id, info.defaultValue, why))
            throw Error(info_->source + ": default of pin '" + info.name + "': " + why);
    }
}

void GuiModule::echo(int pin, int voice, const std::vector<uint8_t>& data)
{
    // The depth is counted so that pinTransmit stops nesting echoes past kMaxEchoDepth.
    ++echoDepth_;
    setPinOnly(pin, data.empty() ? nullptr : data.data(), static_cast<int>(data.size()), voice);
    notifyPin(pin, voice);
    --echoDepth_;
}

void GuiModule::deliverEchoes()
{
    // Echoes that arrive while these are delivered wait for the next call.
    std::vector<GuiValue> due;
    // Swapping first means echoes queued during delivery wait for a later call.
    due.swap(echoes_);
    for (auto& e : due)
        echo(e.pin, e.voice, e.data);
}

bool GuiModule::settleEchoes(size_t limit)
{
    // The limit counts transmits made since this call began. With limit 3, delivery stops once a
    // fourth transmit has appeared, before the next echo is sent.
    const size_t start = transmits.size();
    while (!echoes_.empty())
    {
        std::vector<GuiValue> due;
        due.swap(echoes_);
        for (size_t i = 0; i < due.size(); ++i)
        {
            if (transmits.size() - start > limit)
            {
                // The undelivered rest goes in front of echoes their predecessors queued, so order
                // is kept.
                echoes_.insert(echoes_.begin(), due.begin() + static_cast<std::ptrdiff_t>(i), due.end());
                return false;
            }
            echo(due[i].pin, due[i].voice, due[i].data);
        }
    }
    // The queue can empty on the same round that pushes the count past the limit, which still
    // gives false.
    return transmits.size() - start <= limit;
}

// The pointers refer into transmits and become invalid once it grows.
std::vector<const GuiValue*> GuiModule::transmitsOf(int pin) const
{
    std::vector<const GuiValue*> out;
    for (auto& t : transmits)
        if (t.pin == pin)
            out.push_back(&t);
    return out;
}

const GuiValue* GuiModule::lastTransmit(int pin) const
{
    for (auto it = transmits.rbegin(); it != transmits.rend(); ++it)
        if (it->pin == pin)
            return &*it;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Host services

int32_t GuiModule::queryInterface(const gmpi::MpGuid& iid, void** out)
{
    // MP_IID_UNKNOWN is answered whatever the offer flags say. The built-in host ids are checked
    // before answers_, so an answer for one of them is only reached while its offer flag is false.
    if (iid == gmpi::MP_IID_UNKNOWN)
        *out = static_cast<gmpi::IMpUserInterfaceHost2*>(this);
    else if (iid == gmpi::MP_IID_UI_HOST2 && world_.offerHost2)
        *out = static_cast<gmpi::IMpUserInterfaceHost2*>(this);
    else if (iid == gmpi::MP_IID_UI_HOST && world_.offerLegacyHost)
        *out = static_cast<gmpi::IMpUserInterfaceHost*>(this);
    else
    {
        for (auto& a : answers_)
            if (a.first == iid)
            {
                *out = a.second;
                a.second->addRef();
                return gmpi::MP_OK;
            }
        *out = nullptr;
        return gmpi::MP_NOSUPPORT;
    }
    addRef();
    return gmpi::MP_OK;
}

int32_t GuiModule::pinTransmit(int32_t pinId, int32_t size, const void* data, int32_t voice)
{
    GuiValue v{{}, pinId, voice, {}};
    if (data && size > 0)
        v.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // The value is recorded before any echo, so transmits keeps the order of the calls even when
    // an echo transmits again.
    transmits.push_back(v);
    switch (world_.echo)
    {
    case Echo::Inside:
        // Past the depth limit, even Echo::Inside parks the value in echoes_, and deliverEchoes or
        // settleEchoes is then needed to send it.
        if (echoDepth_ < kMaxEchoDepth)
            echo(pinId, voice, v.data);
        else
            echoes_.push_back(v);
        break;
    case Echo::Later:
        echoes_.push_back(v);
        break;
    case Echo::None:
        break;
    }
    // The callback sees the value after its echo has been handled.
    if (onTransmit)
        onTransmit(v);
    return gmpi::MP_OK;
}

int32_t GuiModule::sendMessageToAudio(int32_t id, int32_t size, const void* data)
{
    MessageToAudio m{id, {}};
    // The callback gets the recorded copy, not the caller's pointer.
    if (data && size > 0)
        m.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    messagesToAudio.push_back(m);
    if (onMessageToAudio)
        onMessageToAudio(id, static_cast<int>(m.data.size()), m.data.empty() ? nullptr : m.data.data());
    return gmpi::MP_OK;
}

int32_t GuiModule::RegisterResourceUri(const char* name, const char* type, gmpi::IString* out)
{
    // Null name or type counts as empty. The call reports MP_OK whether or not the file exists.
    const std::string n = name ? name : "", t = type ? type : "";
    registeredResources.push_back({n, t});
    fill(out, world_.resolve(n));
    return gmpi::MP_OK;
}

int32_t GuiModule::OpenUri(const char* uri, gmpi::IProtectedFile2** out)
{
    // Clearing out first means a failed open leaves null behind.
    if (!out)
        return gmpi::MP_FAIL;
    *out = nullptr;
    *out = openProtectedFile(uri);
    return *out ? gmpi::MP_OK : gmpi::MP_FAIL;
}

int32_t GuiModule::FindResourceU(const char* name, const char* type, gmpi::IString* out)
{
    const std::string path = world_.findResource(name ? name : "", type ? type : "");
    fill(out, path);
    // On failure out is still filled, with empty text.
    return path.empty() ? gmpi::MP_FAIL : gmpi::MP_OK;
}

int32_t GuiModule::getPinCount(int32_t& count)
{
    // pinCountAnswer lets a test report a count other than the number of pins made.
    count = world_.pinCountAnswer.value_or(pinCount());
    return gmpi::MP_OK;
}

int32_t GuiModule::resolveFilename(const wchar_t* shortName, int32_t maxChars, wchar_t* out)
{
    // With fewer than one character there is no room for the terminator.
    if (!out || maxChars < 1)
        return gmpi::MP_FAIL;
    const std::string name = gmpi_sdk::toUtf8(shortName ? shortName : L"");
    const std::string path = world_.resolve(name);
    resolvedFiles.emplace_back(name, path);
    const std::wstring full = gmpi_sdk::fromUtf8(path);
    // The path is cut to fit. maxChars 5 and path "./abc.wav" copy four characters, "./ab", then
    // the terminator.
    const size_t n = std::min(full.size(), static_cast<size_t>(maxChars - 1));
    std::copy_n(full.c_str(), n, out);
    out[n] = L'\0';
    return gmpi::MP_OK;
}
} // namespace qwhost
