//! The engine's C interface (engine/src/entry/c_api.h).

const STATUS_OK: i32 = 0;

#[repr(C)]
struct LwOutput {
    data: *mut u8,
    len: usize,
}

extern "C" {
    fn lw_expand(input: *const u8, len: usize, out: *mut LwOutput) -> i32;
    fn lw_free_output(out: *mut LwOutput);
}

/// The engine's answer, owned until dropped.
pub(crate) struct Answer {
    out: LwOutput,
    status: i32,
}

impl Answer {
    /// The output buffer, or the engine's message when it failed.
    pub(crate) fn result(&self) -> Result<&[u8], String> {
        let bytes: &[u8] = if self.out.data.is_null() || self.out.len == 0 {
            &[]
        } else {
            // SAFETY: the engine filled `data` with `len` initialised bytes that stay valid
            // until `lw_free_output`, which only `drop` calls.
            unsafe { std::slice::from_raw_parts(self.out.data, self.out.len) }
        };
        if self.status == STATUS_OK {
            Ok(bytes)
        } else if bytes.is_empty() {
            Err(format!(
                "engine failed with status {} and no message",
                self.status
            ))
        } else {
            Err(String::from_utf8_lossy(bytes).into_owned())
        }
    }
}

impl Drop for Answer {
    fn drop(&mut self) {
        // SAFETY: `out` was filled by `lw_expand` and is freed exactly once.
        unsafe { lw_free_output(&mut self.out) }
    }
}

/// Runs the engine on one input buffer.
pub(crate) fn expand(input: &[u8]) -> Answer {
    let mut out = LwOutput {
        data: std::ptr::null_mut(),
        len: 0,
    };
    // SAFETY: `input` is valid for `input.len()` bytes and `out` is a valid place to write;
    // the engine catches every exception before returning.
    let status = unsafe { lw_expand(input.as_ptr(), input.len(), &mut out) };
    Answer { out, status }
}
