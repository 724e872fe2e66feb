#pragma once

#include "modules/IModule.h"

#include <QObject>

class ImageListViewModel;
class SharedCameraViewModel;

class BaseModule : public QObject, public IModule {
    Q_OBJECT
    Q_INTERFACES(IModule)
public:
    explicit BaseModule(QObject* parent = nullptr);
    ~BaseModule() override;

    void setSharedCameraViewModel(SharedCameraViewModel* camera) { m_sharedCamera = camera; }
    void setImageListViewModel(ImageListViewModel* list) { m_imageList = list; }

    bool isActive() const override { return m_active; }
    void activate() override;
    void deactivate() override;
    void cleanup() override;

signals:
    void activated();
    void deactivated();
    void moduleError(const QString& error);

protected:
    virtual void onActivate() {}
    virtual void onDeactivate() {}

    SharedCameraViewModel* m_sharedCamera = nullptr;
    ImageListViewModel* m_imageList = nullptr;
    bool m_active = false;
    bool m_initialized = false;
};
