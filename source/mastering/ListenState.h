#pragma once

// Where the automatic listening stands.
enum class ListenState : int { Idle = 0, Listening = 1, Remastered = 2 };
