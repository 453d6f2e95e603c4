/*
 * Tells callers which parts of the program are ready for use, through one switch over TFeature.
 */
#include "market/Features.h"

bool Built(TFeature feature) {
    switch (feature) {
        case TFeature::OrderEntry:
        case TFeature::Passwords:
        case TFeature::DepositoryMessages:
        case TFeature::Messages:
        case TFeature::Currencies:
        case TFeature::ValuationGroups:
        case TFeature::Accounts:
        case TFeature::MarketTree:
        case TFeature::Calendar:
        case TFeature::ScheduledCommands:
        case TFeature::Organisations:
        case TFeature::Firms:
        case TFeature::Rights:
        case TFeature::RepoEntry:
        case TFeature::RepoSatisfaction:
        case TFeature::TransitEntry:
        case TFeature::RepoObligations:
        case TFeature::Users:
        case TFeature::Security:
        case TFeature::Reports:
        case TFeature::RepoReports: return true;
    }
    // Reached only by a value without a case above, which therefore counts as not built. With no
    // default label, compilers can warn when a new enumerator is forgotten here.
    return false;
}
