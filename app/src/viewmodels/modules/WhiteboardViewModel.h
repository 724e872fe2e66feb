#pragma once

#include "services/system/ConfigService.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "model/ImageProcessParams.h"
#include "views/modules/whiteboard/AnnotationTool.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>

#include <cstdint>

class ImageListViewModel;
class OutputService;
class RecordingService;
class SharedCameraViewModel;
class WhiteboardView;
struct RecordingParams;

// Tool settings, freeze, annotated capture and recording of the Whiteboard
// module, with its persisted output settings.
class WhiteboardViewModel : public BaseViewModel {
    Q_OBJECT
    Q_PROPERTY(int currentTool READ currentTool WRITE setCurrentTool NOTIFY currentToolChanged)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor NOTIFY penColorChanged)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth NOTIFY penWidthChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
    Q_PROPERTY(bool hasAnnotations READ hasAnnotations NOTIFY annotationsChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)
    Q_PROPERTY(bool isFrozen READ isFrozen NOTIFY frozenChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY recordingStateChanged)
    Q_PROPERTY(int64_t recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)

public:
    explicit WhiteboardViewModel(QObject* parent = nullptr);
    ~WhiteboardViewModel() override;

    void setSharedCameraViewModel(SharedCameraViewModel* camera);
    void setImageListViewModel(ImageListViewModel* list);
    void setRecordingService(RecordingService* service);
    void setOutputService(OutputService* service);
    void setWhiteboardView(WhiteboardView* view);

    int currentTool() const { return m_currentTool; }
    QColor penColor() const { return m_penColor; }
    int penWidth() const { return m_penWidth; }
    QColor fillColor() const { return m_fillColor; }
    bool hasAnnotations() const { return m_hasAnnotations; }
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    bool isFrozen() const { return m_isFrozen; }
    bool isRecording() const { return m_isRecording; }
    int64_t recordingDuration() const { return m_recordingDuration; }

    int outputEffectIndex() const { return m_outputEffectIndex; }
    int outputFormatIndex() const { return m_outputFormatIndex; }
    int namingMethodIndex() const { return m_namingMethodIndex; }
    QString namePrefix() const { return m_namePrefix; }
    QString savePath() const { return m_savePath; }
    int nextSerial() const { return m_nextSerial; }

    OutputFormat resolveOutputFormat() const;
    OutputEffect resolveOutputEffect() const;
    NamingRule resolveNamingRule() const;
    RecordingParams recordingParams(const QString& outputFile) const;
    QString generateOutputFilePath(const QString& extension) const;

signals:
    void currentToolChanged();
    void penColorChanged();
    void penWidthChanged();
    void fillColorChanged();
    void annotationsChanged();
    void undoStateChanged();
    void toolSettingsChanged(AnnotationTool tool, const QColor& penColor, int penWidth, const QColor& fillColor);
    void clearRequested();
    void undoRequested();
    void redoRequested();
    void captureRequested();
    void frozenChanged();
    void recordingStateChanged();
    void recordingDurationChanged();
    void outputFormatChanged(int index);

public slots:
    void setCurrentTool(int tool);
    void setPenColor(const QColor& color);
    void setPenWidth(int width);
    void setFillColor(const QColor& color);
    void clearAnnotations();
    void undo();
    void redo();
    void saveWithAnnotations();
    void saveAnnotationsOnly();
    void captureScreen();
    void updateUndoState(bool canUndo, bool canRedo);
    void setHasAnnotations(bool has);
    void toggleFreeze();
    void startRecording(const QString& outputFile);
    void stopRecording();
    void pauseRecording();
    void resumeRecording();
    void updateAnnotationSnapshot();
    void setOutputEffectIndex(int index);
    void setOutputFormatIndex(int index);
    void setNamingMethodIndex(int index);
    void setNamePrefix(const QString& prefix);
    void setSavePath(const QString& path);
    void loadConfig(ConfigService* config) override;
    void saveConfig(ConfigService* config) override;

private slots:
    void onRecordingStopped(const QString& filePath);
    void onRecordingError(const QString& error);
    void onDurationChanged(int64_t ms);

private:
    void emitToolSettings();
    void completeCapture(const QImage& image, const QString& path, bool ok, const QString& rowId);
    QImage recordingPicture() const;
    void removeRecordingRow();
    int recordingRow() const;

    QPointer<SharedCameraViewModel> m_camera;
    QPointer<ImageListViewModel> m_imageList;
    QPointer<RecordingService> m_recording;
    QPointer<OutputService> m_output;
    QPointer<WhiteboardView> m_view;
    int m_currentTool = ToolPencil;
    QColor m_penColor{255, 50, 50};
    int m_penWidth = 10;
    QColor m_fillColor{Qt::transparent};
    bool m_hasAnnotations = false;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_isFrozen = false;
    bool m_isRecording = false;
    int64_t m_recordingDuration = 0;
    // Rows are found again by id: other rows may come and go meanwhile.
    QString m_recordingRowId;
    int m_outputEffectIndex = 0;
    int m_outputFormatIndex = 2;
    int m_namingMethodIndex = 0;
    QString m_namePrefix = QStringLiteral("IMG");
    QString m_savePath;
    int m_nextSerial = 1;
};
