// Building the write plans and saving and loading each template kind, in microseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "config/config_templates.h"
#include "config/write_plan.h"

namespace {

using namespace krd5;
using namespace krd5::config;

// Builds a connected link context with firmware 150 and letter "m", a phrase lookup that returns
// "Phrase n", 200 catalogue entries and 60 custom SMS entries, so that planning and template
// saving have full tables to walk.
ConfigContext Context() {
    ConfigContext ctx;
    ctx.link.connected = true;
    ctx.link.firmwareVersion = 150;
    ctx.link.firmwareLetter = "m";
    ctx.phrases.phrase = [](int n) { return "Phrase " + std::to_string(n); };
    for (int i = 0; i < 200; ++i) {
        TCIDDescription d;
        d.displayName = d.defaultName = "Event " + std::to_string(i);
        d.key = "1" + std::to_string(100 + i);
        d.qualifier = 6;
        // The three event digits are the hundreds, tens and units of 100 + i; for i = 23 they are
        // 1, 2, 3, and the key above is "1" followed by "123".
        d.eventDigits[0] = static_cast<std::uint8_t>((100 + i) / 100 % 10);
        d.eventDigits[1] = static_cast<std::uint8_t>((100 + i) / 10 % 10);
        d.eventDigits[2] = static_cast<std::uint8_t>((100 + i) % 10);
        d.firstKeyword = "partition";
        d.secondKeyword = "zone";
        d.restoreAllowed = true;
        ctx.catalogue.push_back(d);
    }
    for (int i = 0; i < 60; ++i) {
        TCustomCIDSMS e;
        // Custom codes run from 100 to 159, one per entry.
        e.code = 100 + i;
        e.description = "Custom " + std::to_string(i);
        ctx.customSms.push_back(e);
    }
    return ctx;
}

// Starts from factory defaults and then sets channel 1, the APN, every user's phone and two custom
// SMS indices, and every input, so that the plans carry non-default values.
ModuleConfiguration Configuration(const ConfigContext& ctx) {
    ModuleConfiguration cfg = NewConfiguration();
    ResetToFactoryDefaults(cfg, ctx.phrases);
    cfg.channels[0] = {"10.0.0.1", "5000", "1234", "00112233445566778899AABBCCDDEEFF"};
    cfg.connection.SetChannel1Used(true);
    cfg.apn = "internet";
    for (int u = 0; u < kUserCount; ++u) {
        // For u = 3 the phone is "37060000003".
        cfg.users[u].phone = "3706000000" + std::to_string(u);
        cfg.users[u].customSms = {u, u + 10};
    }
    for (int i = 0; i < kInputCount; ++i) {
        cfg.inputs[i].function = 1;
        cfg.inputs[i].eventIndex = 30 + i;
    }
    // The alarm block is set to 16 zero bytes.
    cfg.alarm.block = tduomenys(16, 0);
    return cfg;
}

// Returns the mean microseconds per call: the total steady-clock time of all runs divided by runs,
// so 200 runs taking 40,000 us give 200 us. runs must be at least 1, which main ensures.
double Micros(int runs, const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
    // std::atoi gives 0 for a non-numeric argument, and std::max raises that or any negative value
    // to 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    ConfigContext ctx = Context();
    const ModuleConfiguration base = Configuration(ctx);
    std::size_t requests = 0, factoryRequests = 0;
    double send = Micros(runs, [&] {
        // Each call copies base so that every run plans from the same unchanged configuration; the
        // copy is part of the timed figure.
        ModuleConfiguration cfg = base;
        requests = SendAllSettings(cfg, ctx).plan->RequestCount();
    });
    double factory = Micros(runs, [&] {
        ModuleConfiguration cfg = base;
        factoryRequests = FactoryDefault(cfg, ctx).plan->RequestCount();
    });
    std::printf("SendAllSettings plan (%zu requests): %.1f us\n", requests, send);
    std::printf("FactoryDefault plan (%zu requests):  %.1f us\n", factoryRequests, factory);

    const std::vector<std::string> languages = {"English"};
    for (TemplateKind kind : {TemplateKind::Configuration, TemplateKind::Recorded}) {
        const char* name =
            kind == TemplateKind::Configuration ? "configuration template" : "recorded template";
        // bytes keeps the output of the last save, and every load run below decodes that same
        // value.
        std::optional<tduomenys> bytes;
        double save = Micros(runs, [&] {
            ModuleConfiguration cfg = base;
            bytes = SaveTemplateBytes(kind, cfg, ctx, "English");
        });
        bool ok = true;
        double load = Micros(runs, [&] {
            ModuleConfiguration cfg = base;
            // ok stays true only while every load succeeds; after the first failure &&
            // short-circuits and later calls do not load at all.
            ok = ok && LoadTemplateBytes(kind, cfg, bytes, ctx, languages).ok;
        });
        // A save that returned no value is reported as 0 bytes.
        std::printf("%s (%zu bytes): save %.1f us, load %.1f us%s\n", name,
                    bytes ? bytes->size() : 0, save, load, ok ? "" : " (load FAILED)");
    }
    return 0;
}
