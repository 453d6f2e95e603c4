/*
 * Runs a modal dialog that edits eight sound files and their switches in its own widgets. The
 * widgets are filled from the settings, and the dialog is shown until it is left without Ok or its
 * ticked rows pass the file check. Only a passed check writes back, so a cancel leaves the
 * settings as they were. Widget arrays are indexed by sound number less one, while a separate
 * order table decides the line a sound takes on screen.
 */
#include "shell/SndBox.h"

#include <type_traits>

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "core/Common.h"
#include "core/Str.h"
#include "shell/ShellSeams.h"

namespace {

// Top to bottom: rows 1, 2, 3, 4, 5, 7, 8, 6.
constexpr int kRowOrder[8] = {0, 1, 2, 3, 4, 6, 7, 5};
// The buttons' names by row (row n at index n-1).
const char* const kBrowseNames[8] = {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4",
                                     "SpeedButton5", "SpeedButton11", "SpeedButton15", "SpeedButton14"};
const char* const kPlayNames[8] = {"SpeedButton6", "SpeedButton7", "SpeedButton8", "SpeedButton9",
                                   "SpeedButton10", "SpeedButton12", "SpeedButton13", "SpeedButton16"};

QIcon PlayIcon() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1F, 0x7A, 0x1F));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(14, 8), QPoint(4, 14)}));
    return QIcon(picture);
}

// The file and the switch of sound i (0 for sound 1), of a table either const or not.
template <class Table>
auto& File(Table& s, int i) {
    // The inner parentheses make decltype yield a reference that carries the table's constness:
    // const std::string for Fill's const table, std::string for Store's. Without them the const
    // would be lost and Fill would not compile.
    std::remove_reference_t<decltype((s.SndFile1))>* files[8] = {&s.SndFile1, &s.SndFile2, &s.SndFile3, &s.SndFile4,
                      &s.SndFile5, &s.SndFile6, &s.SndFile7, &s.SndFile8};
    return *files[i];
}

template <class Table>
auto& Switch(Table& s, int i) {
    std::remove_reference_t<decltype((s.Snd1))>* switches[8] = {&s.Snd1, &s.Snd2, &s.Snd3, &s.Snd4, &s.Snd5, &s.Snd6, &s.Snd7, &s.Snd8};
    return *switches[i];
}

}  // namespace

TSndBox::TSndBox(std::function<void(const std::string&)> play, QWidget* parent)
    : TDlg(parent, Frame::None), play_(std::move(play)) {
    setObjectName("SndBox");
    setFixedSize(665, 256);
    for (int line = 0; line < 8; ++line) {
        const int i = kRowOrder[line];
        const int top = 8 + line * 26;
        CheckBox[i] = new QCheckBox(this);
        CheckBox[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
        // The captions need more room than the old font's 185 pixels.
        CheckBox[i]->setGeometry(8, top, 232, 22);
        Edit[i] = new QLineEdit(this);
        Edit[i]->setObjectName(QString("Edit%1").arg(i + 1));
        Edit[i]->setGeometry(246, top, 347, 22);
        Browse[i] = new QToolButton(this);
        Browse[i]->setObjectName(kBrowseNames[i]);
        Browse[i]->setText("...");
        Browse[i]->setGeometry(600, top, 25, 22);
        PlayButton[i] = new QToolButton(this);
        PlayButton[i]->setObjectName(kPlayNames[i]);
        PlayButton[i]->setIcon(PlayIcon());
        PlayButton[i]->setGeometry(632, top, 23, 22);
        connect(Browse[i], &QToolButton::clicked, this, [this, i] { BrowseClick(i); });
        // Plays the text now in the field, so a choice can be heard before it is stored. An empty
        // play function leaves the button without effect.
        connect(PlayButton[i], &QToolButton::clicked, this, [this, i] {
            if (play_) play_(Edit[i]->text().toStdString());
        });
    }
    Button1 = ResultButton("Button1", "Ok", mrOk);
    Button1->setGeometry(488, 222, 80, 25);
    Button1->setDefault(true);
    Button2 = ResultButton("Button2", "Cancel", mrCancel);
    Button2->setGeometry(576, 222, 80, 25);
    SetTexts();
}

void TSndBox::SetTexts() {
    setWindowTitle(QString::fromStdString(Str(616)));
    for (int i = 0; i < 8; ++i) CheckBox[i]->setText(QString::fromStdString(Str(617 + i)));
}

void TSndBox::Fill(const MainFormSettings& sounds) {
    for (int i = 0; i < 8; ++i) {
        Edit[i]->setText(QString::fromStdString(File(sounds, i)));
        CheckBox[i]->setChecked(Switch(sounds, i));
    }
}

// Stops at the first failing row in index order, not screen order: if sounds 6 and 7 both fail, 6
// is reported although it is shown last. An unticked row may hold any text, but a ticked one with
// an empty name fails.
bool TSndBox::RowsPass() {
    for (int i = 0; i < 8; ++i) {
        if (!CheckBox[i]->isChecked() || QFileInfo(Edit[i]->text()).isFile()) continue;
        MsgBox(Str(876) + Edit[i]->text().toStdString());
        Edit[i]->setFocus();
        return false;
    }
    return true;
}

void TSndBox::Store(MainFormSettings& sounds) const {
    for (int i = 0; i < 8; ++i) {
        File(sounds, i) = Edit[i]->text().toStdString();
        Switch(sounds, i) = CheckBox[i]->isChecked();
    }
}

int TSndBox::ShowModal(MainFormSettings& sounds) {
    SetTexts();
    Fill(sounds);
    // Ok ends exec before the rows are checked, so a failed check shows the dialog again. Fill
    // stays outside the loop, or the user's entries would be overwritten on each retry.
    for (;;) {
        const int result = exec();
        if (result != mrOk) return result;
        if (RowsPass()) break;
    }
    Store(sounds);
    return mrOk;
}

void TSndBox::BrowseClick(int row) {
    const QString file = Seams().openFile(this, windowTitle(), Edit[row]->text(),
                                          DialogFilter("Sound files|*.mid; *.wav; *.mp3|All files|*.*"));
    // A cancelled dialog keeps the name it was given.
    if (!file.isEmpty()) Edit[row]->setText(file);
}
