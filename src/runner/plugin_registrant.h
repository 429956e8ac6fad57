#pragma once

#include <string>
#include <string_view>

// The handle a plug-in registers itself with.
class PluginRegistrar final
{
public:
    explicit PluginRegistrar(std::string name) : _name(std::move(name)) {}
    const std::string &name() const { return _name; }

private:
    std::string _name;
};

// Hands out the registrar for a plug-in by name; the engine is one.
class PluginRegistrarSource
{
public:
    virtual ~PluginRegistrarSource() = default;
    virtual PluginRegistrar *GetRegistrarForPlugin(std::string_view name) = 0;
};

// Registers the eight native plug-ins with the engine, in a fixed order.
void AttachPluginLibraries(PluginRegistrarSource &engine);
