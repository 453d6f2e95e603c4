/*
 * Turns the N15 command into at most one export run at a time. A click gets the parameters from
 * the model and hands them, with the session source and a session watch, to a new run; run_ owns
 * it and also marks the feature as busy until Done.
 */
#include "dbexport/ExportFeature.h"

#include <QObject>
#include <QWidget>

#include "core/CommandRegistry.h"
#include "core/Folders.h"
#include "core/SessionContext.h"
#include "dbexport/BDForm.h"
#include "dbexport/ExportRun.h"
#include "dbexport/model/ExportForm.h"

using namespace dbexport;

TExportFeature::TExportFeature(TExportHost host) : host_(std::move(host)), source_(SessionContext()) {}

// Ends the run first, while the source and host it was given are still alive.
TExportFeature::~TExportFeature() { run_.reset(); }

TBDForm& TExportFeature::Form() {
    if (!form_) form_ = new TBDForm(host_.window);
    return *form_;
}

TExportFormModel& TExportFeature::Model() {
    if (!model_) model_ = std::make_unique<TExportFormModel>(Form());
    return *model_;
}

void TExportFeature::N15Click() {
    if (run_) return;
    std::optional<TExportParams> params = Model().Ask(host_.setting, DataDir());
    if (!params) return;
    // The run goes on while the session it began in does.
    run_ = std::make_unique<TExportRun>(source_, std::move(*params), host_.sessionWatch());
    // The run ends inside its own calls: it goes once they have returned.
    QObject::connect(run_.get(), &TExportRun::Done, host_.window, [this] { run_.release()->deleteLater(); });
    // Started only after Done is connected, so even a run that ends inside Start empties run_ and
    // lets the next click through.
    run_->Start();
}

std::unique_ptr<TExportFeature> RegisterDbExport(TCommandRegistry& commands, TExportHost host) {
    auto feature = std::make_unique<TExportFeature>(std::move(host));
    commands.Register("N15", [exporter = feature.get()] { exporter->N15Click(); });
    return feature;
}
