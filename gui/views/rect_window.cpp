/*
 * Shows the two rectifier units in a modal dialog of fixed size. The constructor builds the whole
 * grid, a header row above two empty rows, and showRectifiers later changes just the contents of
 * those cells. The alarm column passes its paint kind and text through two item roles to a
 * delegate, which draws the cell itself. The hooks pair up: one runs at the end of construction,
 * the other on the first call of done().
 */
#include "gui/views/rect_window.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>

#include "core/device/display/rectifier_grid.h"

namespace mvr::gui {

namespace {

constexpr const char* kCaption = "정류유니트 관리 ";
constexpr const char* kTabText = "정류유니트 상태 ";
constexpr const char* kExitText = "나가기 ";
constexpr int kPaintRole = Qt::UserRole + 1;
constexpr int kPaintTextRole = Qt::UserRole + 2;

// Column 5 of a unit whose flags are set: yellow "Unused", red "Comm. Fail" or
// red alarm words, written 2 px right of and below the cell's corner.
class AlarmCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Until showRectifiers sets the role, index.data gives an invalid QVariant and toInt
        // yields 0, so the cell takes the look of the paint kind numbered 0.
        const auto paint = static_cast<device::RectAlarmPaint>(index.data(kPaintRole).toInt());
        if (paint == device::RectAlarmPaint::Normal) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The view paints its other cells with the same painter, so the pen and font set here must
        // not outlast this call.
        painter->save();
        painter->fillRect(option.rect, paint == device::RectAlarmPaint::Unused ? QColor(Qt::yellow)
                                                                               : QColor(Qt::red));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        const QRect textRect = option.rect.adjusted(2, 2, 0, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop,
                          index.data(kPaintTextRole).toString());
        painter->restore();
    }
};

}  // namespace

TfrmRect::TfrmRect(ViewHooks hooks, QWidget* parent) : QDialog(parent), hooks_(std::move(hooks)) {
    setObjectName("TfrmRect");
    setWindowTitle(kCaption);
    setFixedSize(697, 274);
    setModal(true);

    auto* pages = new QTabWidget(this);
    pages->setGeometry(8, 8, 681, 214);
    auto* page = new QWidget;
    pages->addTab(page, kTabText);

    grid_ = new QTableWidget(3, device::kRectGridColumns, page);
    grid_->setObjectName("StringGridRect");
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFocusPolicy(Qt::NoFocus);
    // The view does not own its delegates; the parent grid_ is what deletes this one.
    grid_->setItemDelegateForColumn(5, new AlarmCellDelegate(grid_));
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->setFont(QFont("Verdana", 8));
    int width = 0;
    for (int c = 0; c < device::kRectGridColumns; ++c) {
        grid_->setColumnWidth(c, device::kRectGridColumnWidths[c]);
        width += device::kRectGridColumnWidths[c];
        auto* head = new QTableWidgetItem(QString::fromUtf8(device::kRectGridHeader[c]));
        head->setBackground(QColor(0xe4, 0xe8, 0xec));
        grid_->setItem(0, c, head);
    }
    for (int r = 0; r < 3; ++r) grid_->setRowHeight(r, device::kRectGridRowHeight);
    grid_->setGeometry(8, 8, width + 2 * grid_->frameWidth(),
                       3 * device::kRectGridRowHeight + 2 * grid_->frameWidth());
    // showRectifiers uses item() without a null check, so each cell must have its item from here
    // on.
    for (int r = 1; r <= 2; ++r) {
        for (int c = 0; c < device::kRectGridColumns; ++c)
            grid_->setItem(r, c, new QTableWidgetItem);
    }

    auto* exit = new QPushButton(kExitText, this);
    exit->setGeometry(697 - 112, 274 - 42, 96, 28);
    // accept() ends in done(), as reject() does for Escape and the close box, so the closing hook
    // needs no code here.
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    if (hooks_.rectifierWindowOpened) hooks_.rectifierWindowOpened();
}

void TfrmRect::showRectifiers(const device::DeviceSnapshot& snapshot) {
    const auto rows = device::FillRectifierGrid(snapshot);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < device::kRectGridColumns; ++c) {
            QTableWidgetItem* item = grid_->item(r + 1, c);
            item->setText(QString::fromStdString(rows[r].cells[c]));
            if (c == 5) {
                item->setData(kPaintRole, static_cast<int>(rows[r].alarmPaint));
                item->setData(kPaintTextRole, QString::fromStdString(rows[r].alarmPaintText));
            }
        }
    }
}

void TfrmRect::done(int result) {
    // closed_ is never reset and the opening hook runs in the constructor, so a second showing of
    // the same object would run neither hook: each opening needs a new dialog.
    if (!closed_) {
        closed_ = true;
        if (hooks_.rectifierWindowClosed) hooks_.rectifierWindowClosed();
    }
    QDialog::done(result);
}

}  // namespace mvr::gui
