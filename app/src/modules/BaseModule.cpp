#include "modules/BaseModule.h"

#include "viewmodels/shared/BaseViewModel.h"

BaseModule::BaseModule(QObject* parent) : QObject(parent) {}

BaseModule::~BaseModule()
{
    // Concrete modules clean up in their own destructors. Their view model is
    // out of reach here (the derived part is gone), so a module that did not
    // only reports its end.
    if (m_active) {
        m_active = false;
        emit deactivated();
    }
}

void BaseModule::activate()
{
    if (m_active)
        return;
    m_active = true;
    // The view model learns first, so the module's hook sees it active.
    if (BaseViewModel* vm = viewModel())
        vm->setModuleActive(true);
    onActivate();
    emit activated();
}

void BaseModule::deactivate()
{
    if (!m_active)
        return;
    // The hook stops running work while the view model still counts as active.
    onDeactivate();
    m_active = false;
    if (BaseViewModel* vm = viewModel())
        vm->setModuleActive(false);
    emit deactivated();
}

void BaseModule::cleanup()
{
    if (m_active)
        deactivate();
    m_initialized = false;
}
