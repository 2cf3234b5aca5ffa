/*
 * Makes short centred text fields and moves their contents to and from an array of strings,
 * unchecked: "", "7" or "abc" leave ReadOctets just as typed.
 */
#pragma once
// The small octet fields the network dialogs are made of.
#include <QLineEdit>
#include <QString>
#include <array>
#include <string>

namespace mvr::gui::udptool {

inline QLineEdit* MakeOctetField(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedWidth(40);
    e->setMaxLength(3);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

// Both arrays share N, so differing counts fail to compile; each pointer must already be set.
template <std::size_t N>
void FillOctets(const std::array<QLineEdit*, N>& fields, const std::array<std::string, N>& texts) {
    for (std::size_t i = 0; i < N; ++i) fields[i]->setText(QString::fromStdString(texts[i]));
}

template <std::size_t N>
std::array<std::string, N> ReadOctets(const std::array<QLineEdit*, N>& fields) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = fields[i]->text().toStdString();
    return out;
}

}  // namespace mvr::gui::udptool
