//! The least an attribute macro on the syn stack does: parse the item as a function and quote
//! it back. Its arguments are ignored.
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    let function = syn::parse_macro_input!(item as syn::ItemFn);
    let tokens: proc_macro2::TokenStream = quote::quote!(#function);
    tokens.into()
}
