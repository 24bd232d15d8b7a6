// Text that came from a relay, made fit for a screen.
//
// Every word a relay sends that a player may read (room codes, seat names, chat, Error texts)
// passes this one filter as the network client decodes it, before any screen polls the link: the
// lobby, the match and a screen yet to come read clean text without having to remember it. Not
// every relay is ours, and ours forwards what players typed.
#pragma once

#include "qv_net/link.h"

namespace qv::net {

// Every text field of the message repaired and without control characters (as without_controls).
void clean_text(RelayMsg& msg);

}  // namespace qv::net
