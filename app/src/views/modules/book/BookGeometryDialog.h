#pragma once

#include "services/book/BookScanService.h"
#include "views/shared/panels/ModalPanel.h"

#include <QImage>

class BookGeometryCanvas;
class QPushButton;

// The sheet in which the user confirms or corrects the page range of one book
// photo before it is processed. The canvas does the editing; the dialog adds
// the tool switch, the help texts, the validity feedback on the accept button
// and one renumbering of spread corners (undone in geometry()).
class BookGeometryDialog : public ModalPanel {
    Q_OBJECT
public:
    BookGeometryDialog(const QImage& photo, const BookScanService::PageSplitResult& geometry,
                       QWidget* parent = nullptr);

    // The geometry as edited, in the numbering it was given.
    BookScanService::PageSplitResult geometry() const;
    void updateValidity();

    BookGeometryCanvas* geometryCanvas() const { return canvas; }
    int rotation() const { return outputRotation; }

public slots:
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    BookGeometryCanvas* canvas = nullptr;
    QPushButton* acceptButton = nullptr;
    int outputRotation = 0;
};
