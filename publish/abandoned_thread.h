#pragma once

namespace platform::mqtt
{

// A publisher's thread that did not end within its stop's bound is inside a host name lookup,
// which nothing can cut short, and is left behind. It must never meet the process's exit
// handlers: they tear down OpenSSL and Qt's statics, and the lookup may return meanwhile into
// libmosquitto and OpenSSL. A program that held a publisher ends, once its own files are
// closed, through EndAtOnceIfThreadAbandoned.

// Called by the publisher that leaves its thread behind.
void NoteAbandonedThread();
bool ThreadAbandoned();
// With a thread left behind: flushes the standard streams and ends the process with status at
// once, running no exit handler. Otherwise returns, for the program to end as usual.
void EndAtOnceIfThreadAbandoned(int status);

} // namespace platform::mqtt
