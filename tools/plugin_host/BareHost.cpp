// pendrel_bare_host: a VST3 host made of the plug-in interfaces alone, without the
// framework, for what a host process built on the framework would blur: that
// host keeps every module it ever opened loaded until it exits, and runs threads
// of its own beside the module's.
//
//   pendrel_bare_host unload <module.vst3>
//
// Loads the module, makes an instance, processes audio, opens and closes the
// editor when a display is there, releases everything and closes the module,
// then checks that the module is no longer mapped and that no thread it started
// is left. A second round loads the module again and checks that the fresh
// instance starts from its defaults (every parameter, and the whole state blob).
// Exit 0 when every check holds, 1 on a failed check, 2 on a setup problem.

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
namespace Linux
{
DEF_CLASS_IID (IEventHandler)
DEF_CLASS_IID (ITimerHandler)
DEF_CLASS_IID (IRunLoop)
} // namespace Linux
} // namespace Steinberg

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksToProcess = 200; // a little over two seconds: long enough for the echoes
constexpr int parametersToChange = 8;
/** How long the editor may take to show its window on a loaded machine. */
constexpr auto editorLimit = std::chrono::seconds (60);
/** How long a stopped thread may take to be gone from the process. The
    framework's threads are detached: stopping one returns once it has flagged
    its end, a moment before it has left. One still there after this is left. */
constexpr auto threadExitLimit = std::chrono::seconds (10);

using Clock = std::chrono::steady_clock;

int failures = 0;

void check (bool holds, const std::string& what)
{
    std::cout << (holds ? "ok: " : "FAILED: ") << what << "\n";
    if (!holds)
        ++failures;
}

//==============================================================================
// What the process holds, read from /proc.

bool isMapped (const std::string& path)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (line.size() >= path.size() && line.compare (line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

/** Thread id -> name of every thread of this process. */
std::map<long, std::string> threads()
{
    std::map<long, std::string> result;
    if (auto* dir = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline (comm, name);
            result[std::strtol (entry->d_name, nullptr, 10)] = name;
        }
        closedir (dir);
    }
    return result;
}

std::string threadsLeft (const std::map<long, std::string>& before, const std::map<long, std::string>& after)
{
    std::string left;
    for (const auto& [id, name] : after)
        if (before.count (id) == 0)
            left += (left.empty() ? "" : ", ") + std::to_string (id) + " \"" + name + "\"";
    return left;
}

/** The threads beyond `before` once every stopped thread has had time to leave. */
std::string threadsLeftOnceGone (const std::map<long, std::string>& before)
{
    const auto limit = Clock::now() + threadExitLimit;
    auto left = threadsLeft (before, threads());
    while (!left.empty() && Clock::now() < limit)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        left = threadsLeft (before, threads());
    }
    return left;
}

/** The shared object inside a bundle (a path to the object itself is taken as it is). */
std::string moduleBinary (const std::string& path)
{
    if (path.size() > 3 && path.compare (path.size() - 3, 3, ".so") == 0)
        return path;

    auto bundle = path;
    while (!bundle.empty() && bundle.back() == '/')
        bundle.pop_back();
    auto name = bundle.substr (bundle.find_last_of ('/') + 1);
    name = name.substr (0, name.rfind (".vst3"));
#if defined(__x86_64__)
    const char* architecture = "x86_64-linux";
#elif defined(__aarch64__)
    const char* architecture = "aarch64-linux";
#else
#error "unknown architecture folder of a VST3 bundle"
#endif
    return bundle + "/Contents/" + architecture + "/" + name + ".so";
}

//==============================================================================
// The host's side of the interfaces. Every object lives on the stack for the
// whole round, so counting references only has to answer sensibly.

template <class Interface>
class HostObject : public Interface
{
public:
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Interface::iid))
        {
            addRef();
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class HostApplication : public HostObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "pendrel_bare_host";
        size_t i = 0;
        for (; text[i] != 0; ++i)
            name[i] = (Vst::TChar) text[i];
        name[i] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

class ComponentHandler : public HostObject<Vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

class MemoryStream : public HostObject<IBStream>
{
public:
    std::vector<char> data;

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) std::min<size_t> ((size_t) std::max (numBytes, 0), data.size() - position);
        std::memcpy (buffer, data.data() + position, (size_t) n);
        position += (size_t) n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        if (position + (size_t) numBytes > data.size())
            data.resize (position + (size_t) numBytes);
        std::memcpy (data.data() + position, buffer, (size_t) numBytes);
        position += (size_t) numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position : (int64) data.size();
        if (base + pos < 0 || base + pos > (int64) data.size())
            return kResultFalse;
        position = (size_t) (base + pos);
        if (result != nullptr)
            *result = (int64) position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = (int64) position;
        return kResultOk;
    }

private:
    size_t position = 0;
};

/** The editor's frame: resizes the parent window and runs the event loop the
    plug-in asks for (its file descriptors and timers), the way a Linux host's
    user-interface thread does. */
class Frame : public IPlugFrame, public Linux::IRunLoop
{
public:
    Display* display = nullptr;
    Window window = 0;
    IPlugView* view = nullptr;

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* resized, ViewRect* size) override
    {
        if (resized == nullptr || size == nullptr)
            return kInvalidArgument;
        XResizeWindow (display, window, (unsigned) std::max (1, size->getWidth()),
                       (unsigned) std::max (1, size->getHeight()));
        XFlush (display);
        return resized->onSize (size);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handlers.push_back ({handler, fd});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                        [handler] (const auto& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        const auto interval = std::chrono::milliseconds (std::max<Linux::TimerInterval> (ms, 1));
        timers.push_back ({handler, interval, Clock::now() + interval});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (
            std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }),
            timers.end());
        return kResultOk;
    }

    size_t registrations() const { return handlers.size() + timers.size(); }

    /** Waits at most 10 ms for a descriptor or a timer and serves what is due.
        Callbacks may change the lists, so each is looked up again before the call. */
    void pump()
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({h.fd, POLLIN, 0});

        auto wait = std::chrono::milliseconds (10);
        const auto now = Clock::now();
        for (const auto& t : timers)
            wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (
                                       std::max (t.due - now, Clock::duration::zero())));

        poll (fds.data(), (nfds_t) fds.size(), (int) wait.count());

        for (const auto& ready : fds)
        {
            if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            for (const auto& h : std::vector<Handler> (handlers))
                if (h.fd == ready.fd && registered (h))
                    h.handler->onFDIsSet (h.fd);
        }

        for (const auto& t : std::vector<Timer> (timers))
        {
            auto found = std::find_if (timers.begin(), timers.end(),
                                       [&t] (const auto& other) { return other.handler == t.handler; });
            if (found == timers.end() || found->due > Clock::now())
                continue;
            found->due = Clock::now() + found->interval;
            t.handler->onTimer();
        }
    }

private:
    struct Handler
    {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    std::vector<Handler> handlers;
    std::vector<Timer> timers;

    bool registered (const Handler& h) const
    {
        return std::any_of (handlers.begin(), handlers.end(),
                            [&h] (const auto& other) { return other.handler == h.handler && other.fd == h.fd; });
    }
};

//==============================================================================
template <class Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

template <class Interface>
void releaseAndClear (Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}

/** One round: the module open, its factory, one instance. */
class Round
{
public:
    explicit Round (const std::string& binaryPath)
        : path (binaryPath)
    {
    }

    ~Round() { close(); }

    bool open()
    {
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            std::cerr << "cannot open " << path << ": " << dlerror() << "\n";
            return false;
        }

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory* (*) ();
        auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || !entry (handle))
        {
            std::cerr << "the module has no working ModuleEntry or GetPluginFactory\n";
            return false;
        }
        entered = true;

        factory = getFactory();
        if (factory == nullptr)
        {
            std::cerr << "the module gave no factory\n";
            return false;
        }

        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
                continue;
            void* created = nullptr;
            if (factory->createInstance (info.cid, Vst::IComponent::iid, &created) == kResultOk)
                component = static_cast<Vst::IComponent*> (created);
        }
        if (component == nullptr || component->initialize (&hostApplication) != kResultOk)
        {
            std::cerr << "no audio component could be made\n";
            return false;
        }
        componentInitialised = true;

        processor = queryFrom<Vst::IAudioProcessor> (component);
        TUID controllerId;
        void* created = nullptr;
        if (processor == nullptr || component->getControllerClassId (controllerId) != kResultOk ||
            factory->createInstance (controllerId, Vst::IEditController::iid, &created) != kResultOk)
        {
            std::cerr << "no processor or edit controller\n";
            return false;
        }
        controller = static_cast<Vst::IEditController*> (created);
        if (controller->initialize (&hostApplication) != kResultOk)
        {
            std::cerr << "the edit controller did not initialise\n";
            return false;
        }
        controllerInitialised = true;
        controller->setComponentHandler (&componentHandler);

        componentPoint = queryFrom<Vst::IConnectionPoint> (component);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        // A host hands the controller the component's state right after connecting.
        MemoryStream state;
        if (component->getState (&state) == kResultOk)
        {
            state.seek (0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (&state);
        }
        return true;
    }

    std::vector<char> state()
    {
        MemoryStream stream;
        component->getState (&stream);
        return stream.data;
    }

    /** Processes a little audio: an impulse, then silence. Returns false when a
        block failed or the output was not finite or silent all along. */
    bool process()
    {
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        processor->setBusArrangements (&stereo, 1, &stereo, 1);
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, sampleRate};
        if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
            return false;
        processor->setProcessing (true);

        std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
        float* ins[] = {inL.data(), inR.data()};
        float* outs[] = {outL.data(), outR.data()};
        Vst::AudioBusBuffers input, output;
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = ins;
        output.channelBuffers32 = outs;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;

        bool fine = true;
        float peak = 0.0f;
        for (int block = 0; block < blocksToProcess && fine; ++block)
        {
            std::fill (inL.begin(), inL.end(), 0.0f);
            std::fill (inR.begin(), inR.end(), 0.0f);
            if (block == 0)
                inL[0] = inR[0] = 0.5f;

            fine = processor->process (data) == kResultOk;
            for (int i = 0; i < blockSize && fine; ++i)
            {
                fine = std::isfinite (outL[(size_t) i]) && std::isfinite (outR[(size_t) i]);
                peak = std::max ({peak, std::abs (outL[(size_t) i]), std::abs (outR[(size_t) i])});
            }
        }

        processor->setProcessing (false);
        component->setActive (false);
        return fine && peak > 1.0e-4f;
    }

    /** Moves the first few automatable parameters away from their defaults. */
    void changeParameters()
    {
        int changed = 0;
        for (int32 i = 0; i < controller->getParameterCount() && changed < parametersToChange; ++i)
        {
            Vst::ParameterInfo info;
            if (controller->getParameterInfo (i, info) != kResultOk ||
                (info.flags & Vst::ParameterInfo::kCanAutomate) == 0 ||
                (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                continue;
            controller->setParamNormalized (info.id, info.defaultNormalizedValue < 0.5 ? 0.9 : 0.1);
            ++changed;
        }
    }

    /** Names of the parameters whose values differ from their defaults. */
    std::string parametersOffDefault()
    {
        std::string off;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info;
            if (controller->getParameterInfo (i, info) != kResultOk)
                continue;
            if (std::abs (controller->getParamNormalized (info.id) - info.defaultNormalizedValue) > 1.0e-6)
            {
                std::string name;
                for (const auto* c = info.title; *c != 0; ++c)
                    name += (char) *c;
                off += (off.empty() ? "" : ", ") + name;
            }
        }
        return off;
    }

    int parameterCount() { return controller->getParameterCount(); }

    /** Opens the editor in a window of ours, waits until its window shows in
        ours and closes it again. */
    bool showEditor (Display* display)
    {
        IPlugView* view = controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        {
            std::cerr << "the controller has no X11 editor\n";
            releaseAndClear (view);
            return false;
        }

        ViewRect size;
        view->getSize (&size);
        Frame frame;
        frame.display = display;
        frame.view = view;
        frame.window =
            XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) std::max (1, size.getWidth()),
                                 (unsigned) std::max (1, size.getHeight()), 0, 0, 0);
        XMapWindow (display, frame.window);
        XSync (display, False);

        view->setFrame (&frame);
        bool shown = false;
        if (view->attached (reinterpret_cast<void*> (frame.window), kPlatformTypeX11EmbedWindowID) == kResultOk)
        {
            const auto limit = Clock::now() + editorLimit;
            while (!shown && Clock::now() < limit)
            {
                frame.pump();
                shown = hasViewableChild (display, frame.window);
            }
            // A few more turns, so that the editor's first frames are drawn and its art asked for.
            for (int i = 0; i < 20; ++i)
                frame.pump();
            view->removed();
        }
        view->setFrame (nullptr);
        releaseAndClear (view);

        check (frame.registrations() == 0, "the editor let go of every descriptor and timer of the host's loop");
        XDestroyWindow (display, frame.window);
        XSync (display, False);
        return shown;
    }

    /** Releases everything in the order a host does and closes the module. */
    void close()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        releaseAndClear (componentPoint);
        releaseAndClear (controllerPoint);
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            if (controllerInitialised)
                controller->terminate();
        }
        releaseAndClear (controller);
        releaseAndClear (processor);
        if (component != nullptr && componentInitialised)
            component->terminate();
        releaseAndClear (component);
        releaseAndClear (factory);

        if (handle != nullptr)
        {
            if (entered)
                if (auto exitFunction = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                    exitFunction();
            dlclose (handle);
        }
        handle = nullptr;
        entered = controllerInitialised = componentInitialised = false;
    }

private:
    std::string path;
    void* handle = nullptr;
    bool entered = false, componentInitialised = false, controllerInitialised = false;
    HostApplication hostApplication;
    ComponentHandler componentHandler;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;

    static bool hasViewableChild (Display* display, Window parent)
    {
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned count = 0;
        bool viewable = false;
        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) != 0)
        {
            for (unsigned i = 0; i < count && !viewable; ++i)
            {
                XWindowAttributes attributes;
                viewable =
                    XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
            }
            if (children != nullptr)
                XFree (children);
        }
        return viewable;
    }
};

/** Hosts install an X error handler that carries on (toolkits do); the plug-in
    leaves the process's handler alone, and Xlib's own would end the process on
    the first harmless error, such as asking for a property no window manager set. */
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

std::string realPath (const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : std::string();
}

int unload (const std::string& modulePath)
{
    const auto binary = realPath (moduleBinary (modulePath));
    if (binary.empty())
    {
        std::cerr << "no module binary at " << moduleBinary (modulePath) << "\n";
        return 2;
    }

    const auto threadsBefore = threads();
    Display* display = std::getenv ("DISPLAY") != nullptr ? XOpenDisplay (nullptr) : nullptr;
    if (display != nullptr)
        XSetErrorHandler (ignoreXError);
    std::vector<char> freshState;

    // First round: everything a session with the plug-in does.
    {
        Round round (binary);
        if (!round.open())
            return 2;
        check (isMapped (binary), "the module is mapped while it is open");
        freshState = round.state();
        check (!freshState.empty(), "a fresh instance gives its state");
        round.changeParameters();
        check (round.process(), "the instance processes audio (finite output with the echoes in it)");
        if (display != nullptr)
            check (round.showEditor (display), "the editor opens in the host's window and closes");
        else
            std::cout << "skipped: the editor (no display)\n";
        const auto running = threadsLeft (threadsBefore, threads());
        std::cout << "threads of the module while open: " << (running.empty() ? "none" : running) << "\n";
        round.close();
    }
    check (!isMapped (binary), "the module is no longer mapped once closed");
    const auto left = threadsLeftOnceGone (threadsBefore);
    check (left.empty(), "no thread of the module is left once closed" + (left.empty() ? "" : " (left: " + left + ")"));

    // Second round: the module again, from scratch.
    {
        Round round (binary);
        if (!round.open())
            return 2;
        const auto off = round.parametersOffDefault();
        check (round.parameterCount() > 0 && off.empty(),
               "a new instance after reloading starts from its defaults" + (off.empty() ? "" : " (off: " + off + ")"));
        check (round.state() == freshState, "its state is the fresh state of the first load");
        round.close();
    }
    check (!isMapped (binary), "the module is no longer mapped after the second load");
    const auto leftAgain = threadsLeftOnceGone (threadsBefore);
    check (leftAgain.empty(),
           "no thread is left after the second load" + (leftAgain.empty() ? "" : " (left: " + leftAgain + ")"));

    if (display != nullptr)
        XCloseDisplay (display);
    std::cout << (failures == 0 ? "all checks hold" : std::to_string (failures) + " checks failed") << "\n";
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Every line out at once: a module that crashes the host on unloading
    // should leave the checks that passed before it in the log.
    std::cout << std::unitbuf;
    if (argc == 3 && std::strcmp (argv[1], "unload") == 0)
        return unload (argv[2]);

    std::cerr << "usage: pendrel_bare_host unload <module.vst3>\n";
    return 2;
}
