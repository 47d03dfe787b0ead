#pragma once

#include <array>
#include <string_view>

// The eight automatable parameters. Each ID is also the name the host shows; the table's
// order is the order in which the host lists them. Values are in each parameter's own range.
namespace ParameterIds
{
struct Entry
{
    std::string_view id;
    float min;
    float max;
    float default_value;
};

inline constexpr std::string_view input = "Input";
inline constexpr std::string_view mix = "Mix";
inline constexpr std::string_view size = "Size";
inline constexpr std::string_view pre_delay = "Pre Delay";
inline constexpr std::string_view low_cut = "Low Cut";
inline constexpr std::string_view high_cut = "High Cut";
inline constexpr std::string_view drive = "Drive";
inline constexpr std::string_view output = "Output";

inline constexpr std::array<Entry, 8> table{{
    {input, -12.0f, 12.0f, 0.0f},
    {mix, 0.0f, 100.0f, 25.0f},
    {size, 0.0f, 100.0f, 50.0f},
    {pre_delay, 0.0f, 1.0f, 0.0f},
    {low_cut, 0.0f, 1.0f, 0.0f},
    {high_cut, 0.0f, 1.0f, 1.0f},
    {drive, 0.0f, 100.0f, 0.0f},
    {output, -12.0f, 12.0f, 0.0f},
}};

// The Size at which a room plays at its recorded length and pitch: the engine stretches a
// response to 20 % + 1.8 x Size of its length (SignalChain::size_of), 100 % at Size 44.4 %.
inline constexpr float size_as_recorded = 400.0f / 9.0f;

constexpr const Entry* find (std::string_view id)
{
    for (const auto& entry : table)
        if (entry.id == id)
            return &entry;
    return nullptr;
}
} // namespace ParameterIds
