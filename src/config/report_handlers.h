#pragma once
// What the configuration keeps of each answer the module link takes, with the read-side rules
// of its page: one store row per answer code. A record that goes straight into one member of
// the configuration is stored by its codec's decoder; the others by the functions below.
// Payloads are those the report parser delivers (text or bytes); short payloads and bad
// indexes are ignored.

#include <cstdint>
#include <span>
#include <string>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "link/codecs.h"
#include "link/command_table.h"

namespace krd5::config::handlers {

// What keeping the answer of a code does to the configuration: one row per answer code the
// configuration stores (every code the read of every setting walks; the ones whose value no
// page shows keep nothing). BindReportHandlers binds each row as the code's store.
struct StoreRow {
    std::uint8_t code;  // the read code, which the answer carries
    void (*store)(ModuleConfiguration& cfg, const ConfigContext& ctx, const Answer& answer);
};
std::span<const StoreRow> StoreRows();

// Texts (8-bit, trailing blanks already removed by the parser).
void ConnectionString(ModuleConfiguration& cfg, int channel, const std::string& text);
void Apn(ModuleConfiguration& cfg, const std::string& text);
void ApnUserName(ModuleConfiguration& cfg, const std::string& text);
void ApnPassword(ModuleConfiguration& cfg, const std::string& text);
void UsbPassword(ModuleConfiguration& cfg, const std::string& text);
void OwnerName(ModuleConfiguration& cfg, const std::string& text);
void SimPin(ModuleConfiguration& cfg, const std::string& text);
void ModemData(ModuleConfiguration& cfg, const std::string& text);
void VoiceLanguageName(ModuleConfiguration& cfg, const std::string& text);

// Byte payloads.
void Tcpcr(ModuleConfiguration& cfg, const tduomenys& p);
void Krd2cr(ModuleConfiguration& cfg, const tduomenys& p);
void SmsPstncr(ModuleConfiguration& cfg, const tduomenys& p);
void ReserveAccount(ModuleConfiguration& cfg, const tduomenys& p);
void PhoneNumber(ModuleConfiguration& cfg, const tduomenys& p);
void PhoneNumberAdditionalCR(ModuleConfiguration& cfg, const tduomenys& p);
void CustomCidSmsPhoneNumberCR(ModuleConfiguration& cfg, const ConfigContext& ctx,
                               const tduomenys& p);
void CustomCidSms(ModuleConfiguration& cfg, const tduomenys& p);
void SmsPhrase(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p);
void UnicodePhrase(ModuleConfiguration& cfg, const tduomenys& p);
void InputSetting(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p);
void InputSmsText(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p);
void ItemName(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p);
void PgmPhoneNumber(ModuleConfiguration& cfg, const tduomenys& p);
void OutputSetting(ModuleConfiguration& cfg, const tduomenys& p);
void SmsBackupPhoneNumber(ModuleConfiguration& cfg, const tduomenys& p);
void HeartBeatEventId(ModuleConfiguration& cfg, const tduomenys& p);
void Aes128Key(ModuleConfiguration& cfg, const tduomenys& p);
void ZoneVoiceIndex(ModuleConfiguration& cfg, const tduomenys& p);
void AlarmSettings(ModuleConfiguration& cfg, const tduomenys& p);
// category: 1 zones, 2 modules, 3 users, 4 partitions, 5 PGMs
void DscUsed(ModuleConfiguration& cfg, int category, const tduomenys& p);
void TcpUser(ModuleConfiguration& cfg, bool second, const tduomenys& p);
void NetworkNames(ModuleConfiguration& cfg, const tduomenys& p);
void SelectedNetwork(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p);

}  // namespace krd5::config::handlers
