//! The `#[instrument]` attribute of the logweave diagnostics framework.
//!
//! The macro is a thin bridge: it flattens the attribute's tokens and the item's tokens into
//! one byte buffer (see [`wire`]), hands it to the C++ engine built from `engine/src` by
//! `build.rs`, and rebuilds the engine's answer as compiler tokens. The compiler's spans never
//! leave this crate: the engine sees indices into a span table kept here.
#![cfg_attr(lw_span_join, feature(proc_macro_span))]

use proc_macro::TokenStream;

mod bridge;
mod ffi;
mod wire;

/// Instruments a function: every call creates a span of the `logweave` framework, named after
/// the function and carrying its parameters as fields, and runs the body inside it.
///
/// ```
/// #[logweave_attributes::instrument]
/// fn greet(name: &str) -> String {
///     format!("hello, {name}")
/// }
///
/// assert_eq!(greet("world"), "hello, world");
/// ```
#[proc_macro_attribute]
pub fn instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(args, item)
}
