#include "shell/FeatureDialogs.h"

TFeatureDialogs::TFeatureDialogs(std::function<bool()> testSystem,
                                 std::function<void(const std::string&)> generateKeys, const MainFormSettings& options)
    : administration_(testSystem),
      security_(std::move(testSystem), std::move(generateKeys)),
      messages_(options),
      previousAdmin_(InstallPart(&TSessionParts::AdminDialogs, &administration_)),
      previousAccounts_(InstallPart(&TSessionParts::AccountDialogs, &administration_)),
      previousSecurity_(InstallPart(&TSessionParts::SecurityDialogs, &security_)),
      previousMessages_(InstallPart(&TSessionParts::MessageDialogs, &messages_)),
      previousReports_(InstallPart(&TSessionParts::ReportDialogs, &reports_)) {}

TFeatureDialogs::~TFeatureDialogs() {
    InstallPart(&TSessionParts::ReportDialogs, previousReports_);
    InstallPart(&TSessionParts::MessageDialogs, previousMessages_);
    InstallPart(&TSessionParts::SecurityDialogs, previousSecurity_);
    InstallPart(&TSessionParts::AccountDialogs, previousAccounts_);
    InstallPart(&TSessionParts::AdminDialogs, previousAdmin_);
}
