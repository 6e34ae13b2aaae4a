/*
 * Holds one CipherSecrets in a function-local static, filled from the defaults with any
 * environment overrides on the first call. Secrets and SetSecrets share that one instance.
 */
#include "link/secrets.h"

#include <cstdlib>

namespace krd5 {

namespace {
void Override(std::string& value, const char* variable) {
    // A variable that is unset or empty keeps the default.
    if (const char* text = std::getenv(variable); text != nullptr && *text != '\0') value = text;
}

CipherSecrets& Current() {
    static CipherSecrets secrets = SecretsFromEnvironment();
    return secrets;
}
}  // namespace

CipherSecrets SecretsFromEnvironment() {
    CipherSecrets s;
    Override(s.logRecordKey, "KRD5_LOG_RECORD_KEY");
    Override(s.logPassPhrase, "KRD5_LOG_PASS_PHRASE");
    Override(s.templatePassPhrase, "KRD5_TEMPLATE_PASS_PHRASE");
    Override(s.recordedTemplateKey, "KRD5_RECORDED_TEMPLATE_KEY");
    return s;
}

const CipherSecrets& Secrets() {
    return Current();
}

void SetSecrets(const CipherSecrets& secrets) {
    Current() = secrets;
}

}  // namespace krd5
