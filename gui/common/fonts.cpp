#include "gui/common/fonts.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace mvr::gui {

// Qt's font database starts with FcInit() too; once the configuration is
// loaded there, that call returns at once.
FontConfigurationLoad::FontConfigurationLoad() : thread_([] { FcInit(); }) {}

FontConfigurationLoad::~FontConfigurationLoad() { wait(); }

void FontConfigurationLoad::wait() {
    if (thread_.joinable()) thread_.join();
}

namespace {
const QStringList kVerdanaStandIns = {"DejaVu Sans", "Bitstream Vera Sans", "NanumGothic",
                                      "Noto Sans CJK KR"};
const QStringList kKoreanFaces = {"NanumGothic", "Noto Sans CJK KR", "DejaVu Sans"};

// A font asked for in a family the system lacks costs a search of the font
// configuration for that family's substitutes (and another one for each
// script, Korean included) before the next family in the list is tried.
// Without Verdana its stand-in is what it resolves to anyway: named first.
const QStringList& verdanaFamilies() {
    static const QStringList families = [] {
        const QStringList withVerdana = {"Verdana", "DejaVu Sans", "NanumGothic",
                                         "Noto Sans CJK KR"};
        if (QFontDatabase::families().contains("Verdana", Qt::CaseInsensitive)) return withVerdana;
        return withVerdana.mid(1);
    }();
    return families;
}
}  // namespace

void setupFonts() {
    QFont::insertSubstitutions("Verdana", kVerdanaStandIns);
    QFont::insertSubstitutions("MS Shell Dlg 2", kKoreanFaces);
    QFont base = verdanaFont(9, false);
    QApplication::setFont(base);
}

QFont verdanaFont(int pointSize, bool bold) {
    QFont f("Verdana", pointSize, bold ? QFont::Bold : QFont::Normal);
    f.setStyleHint(QFont::SansSerif);
    // Korean glyphs are not in Verdana or DejaVu: name the Korean face too.
    f.setFamilies(verdanaFamilies());
    return f;
}

}  // namespace mvr::gui
