#pragma once
// One function per settings event of the module link: each stores its payload into the
// configuration with the read-side rules of its page. Payloads are those the report parser
// delivers (text, bytes, or a 32-bit value); short payloads and bad indexes are ignored.

#include <cstdint>
#include <string>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "link/codecs.h"

namespace krd5::config::handlers {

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
void AccessPin(ModuleConfiguration& cfg, const tduomenys& p);
void SmsBackupPhoneNumber(ModuleConfiguration& cfg, const tduomenys& p);
void HeartBeatEventId(ModuleConfiguration& cfg, const tduomenys& p);
void Aes128Key(ModuleConfiguration& cfg, const tduomenys& p);
void ZoneVoiceIndex(ModuleConfiguration& cfg, const tduomenys& p);
void PstnKissOff(ModuleConfiguration& cfg, const tduomenys& p);
void AlarmSettings(ModuleConfiguration& cfg, const tduomenys& p);
void MagellanPcPassword(ModuleConfiguration& cfg, const tduomenys& p);
// category: 1 zones, 2 modules, 3 users, 4 partitions, 5 PGMs
void DscUsed(ModuleConfiguration& cfg, int category, const tduomenys& p);
void SysBI(ModuleConfiguration& cfg, const tduomenys& p);
void TcpUser(ModuleConfiguration& cfg, bool second, const tduomenys& p);
void NetworkNames(ModuleConfiguration& cfg, const tduomenys& p);
void SelectedNetwork(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p);

}  // namespace krd5::config::handlers
