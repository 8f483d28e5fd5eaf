/*
 * Keeps one process-wide table of hooks that the shell fills in, and falls back when a hook is
 * missing. A window can therefore ask for commands or a command target before the shell connects
 * them, and get an empty manager or nullptr.
 */
#include "ui/kit/ShellServices.h"

namespace ui
{
ShellServices& ShellServices::get()
{
    static ShellServices services;
    return services;
}

juce::ApplicationCommandManager& ShellServices::getCommandManager()
{
    if (auto& connected = get().commandManager)
        return connected();
    // This static manager with no commands lets callers always receive a reference.
    static juce::ApplicationCommandManager none;
    return none;
}

juce::ApplicationCommandTarget* ShellServices::getCommandTarget()
{
    auto& connected = get().commandTarget;
    return connected ? connected() : nullptr;
}

void ShellServices::addCommandKeys(juce::Component& window)
{
    window.addKeyListener(getCommandManager().getKeyMappings());
}
} // namespace ui
