#include "shell/MessageStrip.h"

#include <algorithm>
#include <unordered_map>

#include <QMouseEvent>
#include <QPainter>

bool StripLists::Collect(const std::vector<StripEntry>& messages) {
    // A message that is gone since the last pass, or no longer available,
    // leaves both lists; one that stays keeps its place and its list. A
    // critical message joins the red list, any other the plain one, unless
    // already there: one whose flag changed stands in both. The order of
    // the lists (first come, first shown) is kept; every test is a hash
    // lookup.
    std::unordered_map<uint32_t, const StripEntry*> present;
    bool critical = false;
    for (const StripEntry& m : messages)
        if (m.available) {
            present.emplace(m.id, &m);
            critical = critical || m.critical;
        }
    auto refresh = [&](std::vector<StripEntry>& list) {
        std::erase_if(list, [&](const StripEntry& e) { return !present.contains(e.id); });
        std::unordered_set<uint32_t> listed;
        for (auto& e : list) {
            e.text = present.at(e.id)->text;
            listed.insert(e.id);
        }
        return listed;
    };
    std::unordered_set<uint32_t> red = refresh(red_), plain = refresh(plain_);
    for (const StripEntry& m : messages) {
        if (!m.available) continue;
        if (m.critical ? red.insert(m.id).second : plain.insert(m.id).second) (m.critical ? red_ : plain_).push_back(m);
    }
    return critical;
}

TMessageStrip::TMessageStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("MessageLabel");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    QFont f = font();
    f.setPointSize(12);
    f.setBold(true);
    setFont(f);
    setFixedHeight(25);
}

QString TMessageStrip::ShownText() const {
    const auto& list = lists_.Shown();
    if (list.empty()) return {};
    return QString::fromStdString(list[size_t(std::min<int>(index_, int(list.size()) - 1))].text);
}

void TMessageStrip::Measure() {
    const auto& list = lists_.Shown();
    if (list.empty()) return;
    if (index_ >= int(list.size())) index_ = 0;
    if (list[size_t(index_)].id == measuredId_) return;
    measuredId_ = list[size_t(index_)].id;
    textWidth_ = fontMetrics().horizontalAdvance(QString::fromStdString(list[size_t(index_)].text));
}

void TMessageStrip::Step() {
    if (!started_) {
        started_ = true;
        offset_ = width();
    }
    const auto& list = lists_.Shown();
    if (list.empty()) {
        update();
        return;
    }
    Measure();
    if (offset_ < -textWidth_) {
        offset_ = width();
        index_ = index_ + 1 >= int(list.size()) ? 0 : index_ + 1;
        Measure();
    }
    --offset_;
    update();
}

void TMessageStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QString text = ShownText();
    if (text.isEmpty()) return;
    p.setPen(lists_.ShowsCritical() ? QColor(0xFF, 0, 0) : QColor(Qt::black));
    p.drawText(QRect(offset_, 2, textWidth_ + 4, height() - 2), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TMessageStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}
