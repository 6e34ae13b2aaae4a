#pragma once
// The keys and pass phrases of the module's data and of our own files, in one place.
// Each is a setting: the defaults below are what modules and existing files use, and every
// value can be overridden (for a firmware built with other keys) through the environment.

#include <string>

namespace krd5 {

struct CipherSecrets {
    // AES key of the event-log records sent by the module (16 characters).
    std::string logRecordKey = "Qm7vTz2pWx9kLn4c";
    // RC4 pass phrase of the configurator's log files.
    std::string logPassPhrase = "Hv3nQx7Lm";
    // RC4 pass phrase of configuration templates (*.tpl).
    std::string templatePassPhrase = "PLN7Wardrobe";
    // AES key of recorded templates (*.mpf, 16 characters).
    std::string recordedTemplateKey = "mbvkzlrnxcjwteoy";
};

// The secrets in force. Starts as the defaults with the overrides of the environment applied:
// KRD5_LOG_RECORD_KEY, KRD5_LOG_PASS_PHRASE, KRD5_TEMPLATE_PASS_PHRASE, KRD5_RECORDED_TEMPLATE_KEY.
const CipherSecrets& Secrets();
// Replaces the secrets in force (a program that reads them from its own settings, tests).
void SetSecrets(const CipherSecrets& secrets);
// The defaults with the environment's overrides applied.
CipherSecrets SecretsFromEnvironment();

}  // namespace krd5
