// The control adapters over real Qt widgets on the offscreen platform: what
// the widgets show and give back, their change signals, and the field
// descriptors bound to them (tolerances, date and time edits, radio index
// -1, the memo's cut at 250 characters with CR LF).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "core/CompoundOptions.h"
#include "core/Item.h"
#include "core/Mask.h"
#include "core/OptionText.h"
#include "core/ScalarOptions.h"
#include "ui/QtControls.h"

namespace {

//! Counts the emissions of a signal.
struct Counter {
    // Starts at 0, so a test can compare it with the exact number of emissions it expects.
    int count = 0;
    // Only the radio group test fills this, with the index the latest signal carried.
    int last = 0;
};

// A record with one field for each descriptor in QtDialog. The inherited constructor takes the
// descriptor list, so two items can share one list, as the round trip test does.
class QtItem : public TItem {
public:
    using TItem::TItem;
    std::uint16_t ObjType() const override { return 251; }
    TWndType WndType() const override { return wtMessages; }
    // Packed as hour << 16 | minute << 8, so 9:30 is (9 << 16) | (30 << 8). The value -1 means no
    // time and shows as two empty edits.
    std::int32_t Time = -1;
    // Packed as year << 16 | month << 8 | day. The value 0 means no date and leaves all three
    // edits empty.
    std::int32_t Date = 0;
    double Price = 0;
    double Amount = 0;
    // The index of the selected choice, or -1 when none is selected.
    char Radio = 0;
    char Flag = 0;
    // Lines are separated by CR LF here, while the memo widget holds a bare LF.
    std::string Note;
    std::string Name;
    std::array<char, 8> Eight{};
};

// Positions in QtDialog::list, so they must keep the order of the Emplace calls there. A
// descriptor added or moved in one place alone makes Option() pick the wrong field.
enum { kTime, kDate, kPrice, kAmount, kRadio, kFlag, kNote, kName, kEight };

// A dialog of Qt widgets and the descriptor list bound to them.
struct QtDialog {
    // Declaration order matters: the adapters below take the addresses of these widgets and the
    // descriptors take the addresses of the adapters. Members are destroyed in reverse, so nothing
    // outlives what it points to.
    QLineEdit hours, minutes, year, month, day, price, amount, name, number;
    QCheckBox flag, b0, b2, b4, b5, b6, b7;
    QPlainTextEdit note;
    RadioGroup radio{"Kind"}, eightRadio;
    QtEditCtl hoursCtl{&hours}, minutesCtl{&minutes}, yearCtl{&year}, monthCtl{&month}, dayCtl{&day},
        priceCtl{&price}, amountCtl{&amount}, nameCtl{&name}, numberCtl{&number};
    QtCheckCtl flagCtl{&flag}, b0Ctl{&b0}, b2Ctl{&b2}, b4Ctl{&b4}, b5Ctl{&b5}, b6Ctl{&b6}, b7Ctl{&b7};
    QtMemoCtl noteCtl{&note};
    TOpList list;

    QtDialog() {
        radio.SetItems({"Buy", "Sell", "Both"});
        eightRadio.SetItems({"A", "B"});
        list.Emplace<TTimeOption>(&QtItem::Time, &hoursCtl, &minutesCtl, 15);
        list.Emplace<TDateOption>(&QtItem::Date, &yearCtl, &monthCtl, &dayCtl, 15);
        list.Emplace<TFix2Option>(&QtItem::Price, &priceCtl, 15);
        list.Emplace<TFix4Option>(&QtItem::Amount, &amountCtl, 15);
        list.Emplace<TRadioOption>(&QtItem::Radio, &radio, 15);
        list.Emplace<TBoolOption>(&QtItem::Flag, &flagCtl, 15);
        list.Emplace<TMemoOption>(&QtItem::Note, &noteCtl, 15);
        list.Emplace<TStrOption>(&QtItem::Name, 30, &nameCtl, 15);
        // The controls stand in byte order: the radio group serves byte 1, the number edit byte 3
        // and the check boxes the other six.
        list.Emplace<TMultiCharOption>(&QtItem::Eight, &b0Ctl, &eightRadio, &b2Ctl, &numberCtl, &b4Ctl, &b5Ctl,
                                       &b6Ctl, &b7Ctl, 15);
    }
};

class ControlsTest : public ::testing::Test {
protected:
    // Must stay above the item, which is built with a pointer to this dialog's list.
    QtDialog d;
    QtItem item{&d.list};
};

// QLineEdit emits textChanged for text set by code as well as typed text, so one SetText has to
// give exactly one signal.
TEST_F(ControlsTest, EditAdapterCarriesUtf8AndSignalsProgrammaticChanges) {
    Counter changed;
    QObject::connect(&d.name, &QLineEdit::textChanged, [&] { ++changed.count; });
    d.nameCtl.SetText("Сбербанк «ао»");
    EXPECT_EQ(d.name.text(), QString::fromUtf8("Сбербанк «ао»"));
    EXPECT_EQ(d.nameCtl.Text(), "Сбербанк «ао»");
    EXPECT_EQ(changed.count, 1);
}

TEST_F(ControlsTest, CheckAdapterSignalsProgrammaticChanges) {
    Counter toggled;
    QObject::connect(&d.flag, &QCheckBox::toggled, [&] { ++toggled.count; });
    d.flagCtl.SetChecked(true);
    EXPECT_TRUE(d.flag.isChecked());
    EXPECT_TRUE(d.flagCtl.Checked());
    d.flagCtl.SetChecked(true);
    EXPECT_EQ(toggled.count, 1) << "only a change signals";
}

// The index is clamped, not refused: with three choices 7 becomes 2 and -5 becomes -1. The four
// calls of SetItemIndex each change the selection, which gives the count of 4 before the click.
TEST_F(ControlsTest, RadioGroupIndexAndNone) {
    Counter changed;
    QObject::connect(&d.radio, &RadioGroup::itemIndexChanged, [&](int index) {
        ++changed.count;
        changed.last = index;
    });
    EXPECT_EQ(d.radio.ItemIndex(), -1);
    EXPECT_EQ(d.radio.Count(), 3);
    d.radio.SetItemIndex(1);
    EXPECT_EQ(d.radio.ItemIndex(), 1);
    d.radio.SetItemIndex(-1);
    EXPECT_EQ(d.radio.ItemIndex(), -1);
    // Radio buttons are exclusive by default and resist being unchecked one at a time, so the
    // buttons are checked as well as the reported index.
    for (auto* button : d.radio.findChildren<QAbstractButton*>()) EXPECT_FALSE(button->isChecked());
    d.radio.SetItemIndex(7);
    EXPECT_EQ(d.radio.ItemIndex(), 2) << "past the last choice is the last";
    d.radio.SetItemIndex(-5);
    EXPECT_EQ(d.radio.ItemIndex(), -1);
    EXPECT_EQ(changed.count, 4);

    // The user's click.
    auto buttons = d.radio.findChildren<QRadioButton*>();
    // Has to be an ASSERT, because the lines below index into the list.
    ASSERT_EQ(buttons.size(), 3);
    buttons[0]->click();
    EXPECT_EQ(d.radio.ItemIndex(), 0);
    EXPECT_EQ(changed.count, 5);
    EXPECT_EQ(changed.last, 0);
    buttons[0]->click();
    EXPECT_EQ(changed.count, 5) << "the selected choice again is no change";
}

// Unlike SetItemIndex, the descriptor does not clamp. A field of 5 or -2 leaves the group on its
// earlier choice 1, while -1 is a valid value and clears the selection.
TEST_F(ControlsTest, RadioDescriptorLeavesTheGroupForIndicesItLacks) {
    const struct {
        int field, before, after;
    } cases[] = {{-1, 1, -1}, {2, 0, 2}, {5, 1, 1}, {-2, 1, 1}};
    for (const auto& c : cases) {
        d.radio.SetItemIndex(c.before);
        item.Radio = static_cast<char>(c.field);
        d.list.Option(kRadio).ItemToControls(item);
        EXPECT_EQ(d.radio.ItemIndex(), c.after) << c.field;
    }
    d.radio.SetItemIndex(-1);
    d.list.Option(kRadio).ControlsToItem(item);
    EXPECT_EQ(item.Radio, -1);
}

// Loading turns CR LF into LF and leaves the memo unmodified, so the differing line ends do not
// count as a change. Storing puts CR LF back before the cut, so the limit applies to the stored
// length, not to what the widget shows.
TEST_F(ControlsTest, MemoJoinsLinesWithCrLfAndCutsAt250) {
    item.Note = "first\r\nsecond";
    d.list.Option(kNote).ItemToControls(item);
    EXPECT_EQ(d.note.toPlainText(), "first\nsecond");
    EXPECT_FALSE(d.note.document()->isModified());
    EXPECT_FALSE(d.list.Option(kNote).Changed(item));

    // 62 lines of "ab" (4 characters each with the CR LF) and "xyz": 251.
    QString typed;
    for (int i = 0; i < 62; ++i) typed += "ab\n";
    typed += "xyz";
    d.note.setPlainText(typed);
    // setPlainText leaves the document unmodified, so the flag is set by hand to stand for a
    // user's edit.
    d.note.document()->setModified(true);
    EXPECT_TRUE(d.list.Option(kNote).Changed(item));
    d.list.Option(kNote).ControlsToItem(item);
    ASSERT_EQ(item.Note.size(), 250u);
    EXPECT_EQ(item.Note.substr(0, 4), "ab\r\n");
    // The 62nd line starts at 61 * 4 = 244. Six characters remain up to 250, so only the final "z"
    // is lost.
    EXPECT_EQ(item.Note.substr(244), "ab\r\nxy");
    EXPECT_FALSE(d.note.document()->isModified());
}

TEST_F(ControlsTest, UserTypingMarksTheMemoModified) {
    d.list.Option(kNote).ItemToControls(item);
    // Sent straight to the widget, so the test needs neither a shown window nor focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    QApplication::sendEvent(&d.note, &press);
    EXPECT_EQ(d.note.toPlainText(), "h");
    EXPECT_TRUE(d.list.Option(kNote).Changed(item));
}

TEST_F(ControlsTest, TimeAndDateEditRules) {
    item.Time = -1;
    item.Date = 0;
    d.list.Option(kTime).ItemToControls(item);
    d.list.Option(kDate).ItemToControls(item);
    EXPECT_TRUE(d.hours.text().isEmpty() && d.minutes.text().isEmpty());
    EXPECT_TRUE(d.year.text().isEmpty() && d.month.text().isEmpty() && d.day.text().isEmpty());

    d.hours.setText("25");
    d.minutes.setText("61");
    d.year.setText("2024");
    d.month.setText("13");
    d.day.setText("0");
    d.list.Option(kTime).ControlsToItem(item);
    d.list.Option(kDate).ControlsToItem(item);
    // Values out of range wrap within their own part and carry nothing over: hour 25 gives 1, and
    // minute 61 gives 1 without adding an hour.
    EXPECT_EQ(item.Time, (1 << 16) | (1 << 8));
    // Month 13 gives 1 with the year still 2024, and day 0 gives 31 in that same month.
    EXPECT_EQ(item.Date, (2024 << 16) | (1 << 8) | 31);

    d.list.Option(kTime).ItemToControls(item);
    EXPECT_EQ(d.hours.text() + ":" + d.minutes.text(), "1:1");
    d.hours.clear();
    EXPECT_THROW(d.list.Option(kTime).Changed(item), EConvertError) << "one empty edit beside a filled one";
    d.minutes.clear();
    // The item still holds 1:01, so the empty edits, read as no time, differ from it.
    EXPECT_TRUE(d.list.Option(kTime).Changed(item)) << "both empty is no time";
}

// The price ignores a difference of 0.0005 but reports 0.002. The amount is finer: 1.23456 against
// 1.2346 differs by only 0.00004 and already counts as changed.
TEST_F(ControlsTest, AmountTolerances) {
    const struct {
        double field;
        const char* typed;
        int option;
        bool changed;
    } cases[] = {{10.0, "10.0005", kPrice, false}, {10.0, "10.002", kPrice, true},
                 {1.23456, "1.2346", kAmount, true}, {1.2346, "1.2346", kAmount, false}};
    for (const auto& c : cases) {
        item.Price = item.Amount = c.field;
        d.price.setText(c.typed);
        d.amount.setText(c.typed);
        EXPECT_EQ(d.list.Option(c.option).Changed(item), c.changed) << c.typed;
    }
    item.Price = 1234.5;
    d.list.Option(kPrice).ItemToControls(item);
    EXPECT_EQ(d.price.text(), "1234.50");
}

TEST_F(ControlsTest, WholeDialogRoundTrip) {
    item.Time = (9 << 16) | (30 << 8);
    item.Date = (2025 << 16) | (6 << 8) | 1;
    // Both 99.5 and 0.125 are exact in binary, so the copies below can be compared with plain
    // equality.
    item.Price = 99.5;
    item.Amount = 0.125;
    item.Radio = 1;
    item.Flag = 1;
    item.Note = "a\r\nb";
    item.Name = "Лукойл";
    // 200 does not fit a signed char, so this also checks that a byte above 127 survives the trip
    // through the number edit.
    item.Eight = {1, 1, 0, static_cast<char>(200), 0, 1, 0, 1};
    d.list.ItemToControls(item);
    EXPECT_FALSE(d.list.AnyChanged(item));
    TMask mask;
    d.list.ChangedMask(mask, item);
    EXPECT_TRUE(mask.IsEmpty());

    // Starts from the default values, so the matches below can only come from the controls.
    QtItem copy(&d.list);
    d.list.ControlsToItem(copy);
    EXPECT_EQ(copy.Time, item.Time);
    EXPECT_EQ(copy.Date, item.Date);
    EXPECT_EQ(copy.Price, item.Price);
    EXPECT_EQ(copy.Amount, item.Amount);
    EXPECT_EQ(copy.Radio, 1);
    EXPECT_EQ(copy.Flag, 1);
    EXPECT_EQ(copy.Note, "a\r\nb");
    EXPECT_EQ(copy.Name, "Лукойл");
    EXPECT_EQ(copy.Eight, item.Eight);

    d.flag.setChecked(false);
    // Byte 1 of Eight was 1, so this single control marks the whole eight-byte option as changed.
    d.eightRadio.SetItemIndex(0);
    mask = TMask();
    d.list.ChangedMask(mask, item);
    // Get takes no index and moves on by one bit a call, so reading starts from position 0 and
    // follows the list order.
    mask.SetPos(0);
    std::vector<int> bits;
    for (int i = 0; i < d.list.Count(); ++i)
        if (mask.Get()) bits.push_back(i);
    EXPECT_EQ(bits, (std::vector<int>{kFlag, kEight}));

    d.list.Clear(copy);
    d.list.ItemToControls(copy);
    EXPECT_TRUE(d.hours.text().isEmpty());
    // A cleared radio field is 0, the first choice, and not -1.
    EXPECT_EQ(d.radio.ItemIndex(), 0);
    EXPECT_EQ(d.note.toPlainText(), "");
}

}  // namespace
