#pragma once

#include <QIcon>
#include <QString>
#include <QtPlugin>

class BaseViewModel;
class QWidget;

// What the main window and the module manager know of a capture module.
class IModule {
public:
    virtual ~IModule() = default;
    virtual QString moduleId() const = 0;
    virtual QString moduleName() const = 0;
    virtual QIcon moduleIcon() const = 0;
    virtual QString moduleDescription() const { return QString(); }
    virtual bool initialize() = 0;
    virtual void cleanup() = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual bool isActive() const = 0;
    virtual QWidget* overlayWidget() = 0;
    virtual QWidget* toolbarWidget() = 0;
    virtual QWidget* sidebarWidget() { return nullptr; }
    virtual BaseViewModel* viewModel() = 0;
    // `key` is a Qt::Key, `modifiers` Qt::KeyboardModifiers as an integer.
    virtual bool handleShortcut(int key, int modifiers)
    {
        Q_UNUSED(key);
        Q_UNUSED(modifiers);
        return false;
    }
};

#define IModule_iid "com.varnel.leafwright.IModule"
Q_DECLARE_INTERFACE(IModule, IModule_iid)
