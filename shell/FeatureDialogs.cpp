#include "shell/FeatureDialogs.h"

TFeatureDialogs::TFeatureDialogs(std::function<bool()> testSystem, const MainFormSettings& options)
    : administration_(std::move(testSystem)),
      messages_(options),
      previousAdmin_(InstallPart(&TSessionParts::AdminDialogs, &administration_)),
      previousAccounts_(InstallPart(&TSessionParts::AccountDialogs, &administration_)),
      previousMessages_(InstallPart(&TSessionParts::MessageDialogs, &messages_)),
      previousReports_(InstallPart(&TSessionParts::ReportDialogs, &reports_)) {}

TFeatureDialogs::~TFeatureDialogs() {
    InstallPart(&TSessionParts::ReportDialogs, previousReports_);
    InstallPart(&TSessionParts::MessageDialogs, previousMessages_);
    InstallPart(&TSessionParts::AccountDialogs, previousAccounts_);
    InstallPart(&TSessionParts::AdminDialogs, previousAdmin_);
}
