//! Fields: named values attached to spans and events.
//!
//! A field value is recorded in one of four ways ([`Recorded`]):
//!
//! - as a plain value, through the [`Value`] trait, which only the primitive
//!   types listed on the trait implement;
//! - through `Debug`, with [`debug`] or the `?` sigil of the macros;
//! - through `Display`, with [`display`] or the `%` sigil;
//! - as [`Empty`], a field that is declared now and filled in later with
//!   [`Span::record`](crate::Span::record).
//!
//! A value recorded through `Debug` or `Display` is formatted once, when it is
//! recorded, before the collector is told; collectors get the text. While the
//! value is being formatted (and while an event's message is), the code being
//! formatted creates no span and no event on that thread: a `Debug` that calls
//! an instrumented method of its own type would otherwise create that method's
//! span, whose fields format the value again, without end. The calls it makes
//! run as if uninstrumented, and the value is what its formatting gives.
//!
//! ```
//! use logweave::{span, Level};
//! use std::fmt;
//!
//! struct Loud;
//! impl fmt::Debug for Loud {
//!     fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
//!         drop(span!(Level::INFO, "inside the formatting"));
//!         f.write_str("loud")
//!     }
//! }
//!
//! let log = logweave::testing::capture(|| drop(span!(Level::INFO, "outer", v = ?Loud)));
//! assert_eq!(log.tree(), "outer{v=?loud}\n");
//! ```

use std::fmt;
use std::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroIsize, NonZeroU128,
    NonZeroU16, NonZeroU32, NonZeroU64, NonZeroU8, NonZeroUsize, Wrapping,
};

use crate::formatting;

/// How a field's value was recorded.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum Recorded {
    /// Through the [`Value`] trait.
    Value,
    /// Through `Debug` (`?value` or [`debug`]).
    Debug,
    /// Through `Display` (`%value` or [`display`]).
    Display,
    /// Declared with [`Empty`] and not recorded yet.
    Empty,
}

/// A recorded value: its text and how it was obtained.
#[derive(Clone, PartialEq, Eq, Hash)]
pub struct FieldValue {
    recorded: Recorded,
    text: String,
    string: bool,
}

impl FieldValue {
    /// A value with the given text, recorded as `recorded`.
    pub fn new(recorded: Recorded, text: impl Into<String>) -> FieldValue {
        FieldValue {
            recorded,
            text: text.into(),
            string: false,
        }
    }

    /// A `str` or `String` recorded as a plain value.
    fn string(text: &str) -> FieldValue {
        FieldValue {
            string: true,
            ..FieldValue::new(Recorded::Value, text)
        }
    }

    /// The value of an [`Empty`] field.
    pub fn empty() -> FieldValue {
        FieldValue::new(Recorded::Empty, String::new())
    }

    /// How the value was recorded.
    pub fn recorded(&self) -> Recorded {
        self.recorded
    }

    /// The formatted value; empty for an [`Empty`] field.
    pub fn text(&self) -> &str {
        &self.text
    }

    /// Whether the value is a string (`str` or `String`) recorded as a plain
    /// value; its text is then the string itself, which a printer may quote.
    pub fn is_string(&self) -> bool {
        self.string
    }

    /// Whether the field is still [`Empty`].
    pub fn is_empty(&self) -> bool {
        self.recorded == Recorded::Empty
    }
}

/// Shows the text with the sigil of its recording: `1`, `?[1, 2]`, `%boom`, `<empty>`.
impl fmt::Display for FieldValue {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.recorded {
            Recorded::Value => f.write_str(&self.text),
            Recorded::Debug => write!(f, "?{}", self.text),
            Recorded::Display => write!(f, "%{}", self.text),
            Recorded::Empty => f.write_str("<empty>"),
        }
    }
}

impl fmt::Debug for FieldValue {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Display::fmt(self, f)
    }
}

/// A named field with its value.
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
pub struct Field {
    name: String,
    value: FieldValue,
}

impl Field {
    /// A field named `name`.
    pub fn new(name: impl Into<String>, value: FieldValue) -> Field {
        Field {
            name: name.into(),
            value,
        }
    }

    /// The field's name; a dotted name keeps its dots (`user.id`).
    pub fn name(&self) -> &str {
        &self.name
    }

    /// The field's value.
    pub fn value(&self) -> &FieldValue {
        &self.value
    }

    pub(crate) fn set_value(&mut self, value: FieldValue) {
        self.value = value;
    }
}

/// Shows `name=value` with the value's sigil (see [`FieldValue`]).
impl fmt::Display for Field {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{}={}", self.name, self.value)
    }
}

mod sealed {
    pub trait Sealed {}
}

/// A value that can be recorded as it is, without a formatting sigil.
///
/// Implemented for exactly `bool`, `str`, the integer and float primitives,
/// `String`, the `NonZero*` integer types, `Wrapping<T>` of such a value,
/// references to all of these, and the framework's own field values
/// ([`Empty`], [`DebugValue`], [`DisplayValue`]). Anything else must be
/// recorded through `Debug` (`?value`) or `Display` (`%value`); passing it as a
/// plain value does not compile. The trait is sealed.
///
/// ```
/// use logweave::{field, span, Level};
/// use std::num::{NonZeroU8, Wrapping};
///
/// let (v, c, o) = (vec![1u8], 'c', Some(1u8));
/// let name = String::from("n");
/// span!(Level::INFO, "plain", a = 1u128, b = -2.5f32, n = &name, z = NonZeroU8::MIN, w = Wrapping(3i8));
/// span!(Level::INFO, "wrapped", v = field::debug(&v), c = ?c, o = %o.unwrap());
/// ```
///
/// Each of these fails to compile, because the value is not a plain one:
///
/// ```compile_fail
/// let v = vec![1u8];
/// logweave::span!(logweave::Level::INFO, "s", v = v);
/// ```
///
/// ```compile_fail
/// let c = 'c';
/// logweave::span!(logweave::Level::INFO, "s", c = c);
/// ```
///
/// ```compile_fail
/// let o = Some(1u8);
/// logweave::event!(logweave::Level::INFO, o = o);
/// ```
///
/// ```compile_fail
/// struct Wrapper(u8);
/// let w = std::num::Wrapping(Wrapper(1));
/// logweave::span!(logweave::Level::INFO, "s", w = w);
/// ```
#[cfg_attr(
    lw_diagnostic_namespace,
    diagnostic::on_unimplemented(
        message = "`{Self}` cannot be recorded as a plain field value",
        label = "not a plain value",
        note = "record it through `Debug` with `name = ?value` or `field::debug(&value)`, or through `Display` with `name = %value`"
    )
)]
pub trait Value: sealed::Sealed {
    /// The recorded form of the value.
    fn to_field_value(&self) -> FieldValue;
}

macro_rules! plain_values {
    ($($ty:ty),* $(,)?) => {
        $(
            impl sealed::Sealed for $ty {}
            impl Value for $ty {
                fn to_field_value(&self) -> FieldValue {
                    FieldValue::new(Recorded::Value, self.to_string())
                }
            }
        )*
    };
}

plain_values!(
    bool,
    u8,
    i8,
    u16,
    i16,
    u32,
    i32,
    u64,
    i64,
    u128,
    i128,
    f32,
    f64,
    usize,
    isize,
    NonZeroU8,
    NonZeroI8,
    NonZeroU16,
    NonZeroI16,
    NonZeroU32,
    NonZeroI32,
    NonZeroU64,
    NonZeroI64,
    NonZeroU128,
    NonZeroI128,
    NonZeroUsize,
    NonZeroIsize,
);

impl sealed::Sealed for str {}
impl Value for str {
    fn to_field_value(&self) -> FieldValue {
        FieldValue::string(self)
    }
}

impl sealed::Sealed for String {}
impl Value for String {
    fn to_field_value(&self) -> FieldValue {
        FieldValue::string(self)
    }
}

impl<T: sealed::Sealed> sealed::Sealed for Wrapping<T> {}
impl<T: Value> Value for Wrapping<T> {
    fn to_field_value(&self) -> FieldValue {
        self.0.to_field_value()
    }
}

// The seal of a reference (or a `Wrapping`) asks for the seal of what it
// holds, not for `Value`: then `&Conn`, for a `Conn` that is no plain value,
// fails as `Conn: Value` with the message above, not as an unmet seal.
impl<T: sealed::Sealed + ?Sized> sealed::Sealed for &T {}
impl<T: Value + ?Sized> Value for &T {
    fn to_field_value(&self) -> FieldValue {
        (**self).to_field_value()
    }
}

impl<T: sealed::Sealed + ?Sized> sealed::Sealed for &mut T {}
impl<T: Value + ?Sized> Value for &mut T {
    fn to_field_value(&self) -> FieldValue {
        (**self).to_field_value()
    }
}

/// The value of a field that is declared now and recorded later with
/// [`Span::record`](crate::Span::record): `span!(Level::INFO, "f", answer = field::Empty)`.
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct Empty;

impl sealed::Sealed for Empty {}
impl Value for Empty {
    fn to_field_value(&self) -> FieldValue {
        FieldValue::empty()
    }
}

/// A value recorded through its `Debug` implementation; made by [`debug`].
///
/// It holds the formatting function that [`debug`] found, so that recording it needs no
/// `Debug` bound of its own: a value without `Debug` is one error, at the call of [`debug`].
#[derive(Clone, Copy)]
pub struct DebugValue<T>(T, fn(&T, &mut fmt::Formatter<'_>) -> fmt::Result);

/// Records `value` through `Debug`: `b = field::debug(&b)` is the same as `b = ?b`.
pub fn debug<T: fmt::Debug>(value: T) -> DebugValue<T> {
    DebugValue(value, <T as fmt::Debug>::fmt)
}

impl<T> fmt::Debug for DebugValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (self.1)(&self.0, f)
    }
}

impl<T> sealed::Sealed for DebugValue<T> {}
impl<T> Value for DebugValue<T> {
    fn to_field_value(&self) -> FieldValue {
        let text = formatting::run(|| format!("{self:?}"));
        FieldValue::new(Recorded::Debug, text)
    }
}

/// A value recorded through its `Display` implementation; made by [`display`].
///
/// Like [`DebugValue`], it holds the formatting function that [`display`] found.
#[derive(Clone, Copy)]
pub struct DisplayValue<T>(T, fn(&T, &mut fmt::Formatter<'_>) -> fmt::Result);

/// Records `value` through `Display`: `e = field::display(&e)` is the same as `e = %e`.
pub fn display<T: fmt::Display>(value: T) -> DisplayValue<T> {
    DisplayValue(value, <T as fmt::Display>::fmt)
}

impl<T> fmt::Display for DisplayValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (self.1)(&self.0, f)
    }
}

impl<T> sealed::Sealed for DisplayValue<T> {}
impl<T> Value for DisplayValue<T> {
    fn to_field_value(&self) -> FieldValue {
        let text = formatting::run(|| self.to_string());
        FieldValue::new(Recorded::Display, text)
    }
}

/// A value already recorded: `Value::to_field_value(&x)` records `x` as `x` would be.
impl sealed::Sealed for FieldValue {}
impl Value for FieldValue {
    fn to_field_value(&self) -> FieldValue {
        self.clone()
    }
}

/// A field name as the program reads it: a raw identifier's `r#` is dropped
/// from every segment, so `r#type` and `a.r#fn` are recorded as `type` and `a.fn`.
pub(crate) fn normalize_name(written: &str) -> String {
    written
        .split('.')
        .map(|segment| segment.trim().trim_start_matches("r#"))
        .collect::<Vec<_>>()
        .join(".")
}
