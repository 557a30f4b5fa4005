/*
 * Holds a pair of float coordinates as a plain value, with arithmetic done on x and y separately
 * and usable in constant expressions.
 */
#pragma once

// A point on the pixel grid; whole values name pixel positions.

class BPoint {
public:
  constexpr BPoint() = default;
  constexpr BPoint(float x, float y) : x(x), y(y) {}

  constexpr void Set(float newX, float newY) { x = newX; y = newY; }

  constexpr BPoint operator+(const BPoint& other) const { return {x + other.x, y + other.y}; }
  constexpr BPoint operator-(const BPoint& other) const { return {x - other.x, y - other.y}; }
  constexpr BPoint& operator+=(const BPoint& other) { x += other.x; y += other.y; return *this; }
  constexpr BPoint& operator-=(const BPoint& other) { x -= other.x; y -= other.y; return *this; }
  // Compares both floats exactly, without a tolerance, so results of fractional arithmetic may
  // differ unexpectedly.
  constexpr bool operator==(const BPoint& other) const = default;

  float x = 0;
  float y = 0;
};

inline constexpr BPoint B_ORIGIN(0, 0);
