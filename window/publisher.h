#pragma once

// Who distributes the meters: shown in the window captions and in quadmeter's lower panel.
namespace platform {
inline constexpr char PublisherWeb[] = "medidor.example";
inline constexpr char PublisherMail[] = "info@medidor.example";
} // namespace platform
