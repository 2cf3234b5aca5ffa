#pragma once
// The colours the windows are specified in, by their classic names.
#include <QColor>

namespace mvr::gui::colours {

inline const QColor kSkyBlue{0xA6, 0xCA, 0xF0};  // clSkyBlue, the main window
inline const QColor kLime{0x00, 0xFF, 0x00};     // clLime
inline const QColor kGreen{0x00, 0x80, 0x00};    // clGreen
inline const QColor kGray{0x80, 0x80, 0x80};     // clGray
inline const QColor kSilver{0xC0, 0xC0, 0xC0};   // clSilver
inline const QColor kNavy{0x00, 0x00, 0x80};     // clNavy
inline const QColor kTeal{0x00, 0x80, 0x80};     // clTeal
inline const QColor kRed{0xFF, 0x00, 0x00};      // clRed
inline const QColor kMaroon{0x80, 0x00, 0x00};   // clMaroon
inline const QColor kYellow{0xFF, 0xFF, 0x00};   // clYellow
inline const QColor kWhite{0xFF, 0xFF, 0xFF};    // clWhite
inline const QColor kBlack{0x00, 0x00, 0x00};    // clBlack
inline const QColor kBtnFace{0xF0, 0xF0, 0xF0};  // clBtnFace
// Values the engine has marked stale are drawn in this.
inline const QColor kStaleText{0x90, 0x90, 0x90};

// "background-color: #rrggbb;" for style sheets.
QString background(const QColor& c);

}  // namespace mvr::gui::colours
