/*
 * Runs the emulated hub. The constructor adds one test-bed node per module, then builds each
 * DeviceEnd and its simulator on a dedicated QThread, where all simulator code and its timers run.
 * Calls into the simulators go through Thread::run, which blocks the caller until the thread has
 * run them. Writes arriving on a node are instead queued to the thread without waiting. The
 * destructor works in reverse: it drops the write handler, destroys the ends and timers on the
 * thread, then stops the thread.
 */
#include "umockdev_hub.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <cstdio>

#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"

namespace krd5::test {

namespace {

// One module's device end: what the host writes to the node goes to the simulator (the report
// ID taken off), what the simulator reports is queued on the node.
class DeviceEnd : public ModuleTransport::Sink {
  public:
    DeviceEnd(UmockdevModule& bed, int node, TimerService& timers)
        : module(timers), bed_(bed), node_(node) {
        module.setSink(this);
    }
    ~DeviceEnd() override { module.stop(); }
    void moduleArrived(const ModuleDeviceInfo&) override {}
    // The simulated module went away: so does its node, as when it is pulled from the hub.
    void moduleRemoved() override { bed_.remove(node_); }
    void reportArrived(const tduomenys& data) override { bed_.pushReport(node_, data); }

    sim::ModuleSimulator module;

  private:
    UmockdevModule& bed_;
    int node_;
};

}  // namespace

struct EmulatedHub::Thread {
    QThread thread;
    QObject runner;  // lives on the thread: what runs there is invoked through it
    std::unique_ptr<qtlink::QtTimerService> timers;
    std::vector<std::unique_ptr<DeviceEnd>> ends;
    std::vector<int> nodes;
    std::vector<std::string> serials;

    void run(const std::function<void()>& fn) {
        // BlockingQueuedConnection waits until the runner's thread has finished fn, so calling run
        // from that same thread deadlocks.
        QMetaObject::invokeMethod(&runner, fn, Qt::BlockingQueuedConnection);
    }
};

EmulatedHub::EmulatedHub(int count, const std::string& serialPrefix, Setup setup)
    : thread_(std::make_unique<Thread>()) {
    Thread& t = *thread_;
    for (int i = 0; i < count; ++i) {
        char serial[64];
        // With the default prefix, i = 0 gives KRD5HUB001; numbers past 999 simply grow wider, as
        // in KRD5HUB1000.
        std::snprintf(serial, sizeof serial, "%s%03d", serialPrefix.c_str(), i + 1);
        FakeModuleFacts facts;
        facts.serial = serial;
        t.serials.push_back(serial);
        t.nodes.push_back(bed_.add(facts));
    }
    t.thread.setObjectName(QStringLiteral("hub modules"));
    // Moving runner to the thread makes every invocation through it execute there rather than on
    // the caller's thread.
    t.runner.moveToThread(&t.thread);
    t.thread.start();
    // The timers and simulators are created inside run, so they are constructed on the hub thread.
    // The nodes were added first so that each DeviceEnd gets its node number.
    t.run([&] {
        t.timers = std::make_unique<qtlink::QtTimerService>();
        for (int i = 0; i < count; ++i) {
            t.ends.push_back(std::make_unique<DeviceEnd>(bed_, t.nodes[i], *t.timers));
            sim::ModuleSimulator& m = t.ends.back()->module;
            m.setSerialNumber(t.serials[i]);
            m.setProductString(FakeModuleFacts{}.product);
            if (setup) setup(i, m);
            m.start();
        }
    });
    // The report ID byte is dropped, and the write is handed to the hub thread without waiting.
    // There it reaches the simulator whose node number matches.
    bed_.setWriteHandler([this](int node, const tduomenys& report) {
        if (report.empty()) return;
        tduomenys request(report.begin() + 1, report.end());
        Thread* t = thread_.get();
        QMetaObject::invokeMethod(
            &t->runner,
            [t, node, request] {
                for (std::size_t i = 0; i < t->ends.size(); ++i)
                    if (t->nodes[i] == node) t->ends[i]->module.write(request);
            },
            Qt::QueuedConnection);
    });
}

EmulatedHub::~EmulatedHub() {
    // Clearing the handler first stops new writes from being queued to a thread whose ends are
    // about to go.
    bed_.setWriteHandler({});
    Thread& t = *thread_;
    t.run([&] {
        // The ends are destroyed before the timer service their simulators were built with.
        t.ends.clear();
        t.timers.reset();
    });
    t.thread.quit();
    t.thread.wait();
}

int EmulatedHub::size() const {
    return static_cast<int>(thread_->nodes.size());
}

std::string EmulatedHub::serial(int module) const {
    // .at throws std::out_of_range for a module number outside 0 to size()-1.
    return thread_->serials.at(static_cast<std::size_t>(module));
}

int EmulatedHub::node(int module) const {
    return thread_->nodes.at(static_cast<std::size_t>(module));
}

void EmulatedHub::withSimulator(int module,
                                const std::function<void(sim::ModuleSimulator&)>& fn) {
    Thread& t = *thread_;
    t.run([&] { fn(t.ends.at(static_cast<std::size_t>(module))->module); });
}

void EmulatedHub::unplug(int module) {
    withSimulator(module, [](sim::ModuleSimulator& m) { m.unplug(); });
}

}  // namespace krd5::test
