//! Instrumented functions of a crate of the 2015 edition. `async`, `await`, `dyn` and `try`
//! are identifiers here: functions, modules, parameters and fields are named with them, bodies
//! call the `try!` macro, and `dyn Trait` is still a type. The generated code must compile, run
//! and stay lint-free as in the later editions.

// In 2015 the crates a path names must be declared at the root, the framework too, since the
// generated code calls it as `::logweave::...`.
extern crate logweave;
extern crate logweave_attributes;

use logweave::{event, Level};
use logweave_attributes::instrument;
use std::num::ParseIntError;

#[instrument]
pub fn async(try: u32, await: &str) -> usize {
    let async = try as usize;
    async + await.len()
}

// `try!` is deprecated in favour of `?`, which 2015 code of the serialization crates predates.
#[allow(deprecated)]
#[instrument(ret)]
pub fn parse(try: &str, dyn: &str) -> Result<u32, ParseIntError> {
    let a = try!(try.parse::<u32>());
    let b = try!(dyn.parse::<u32>());
    Ok(a + b)
}

#[allow(deprecated)]
#[instrument(err, fields(next = try + 1))]
pub fn checked(try: u32, async: u32) -> Result<u32, String> {
    let sum = try!(try.checked_add(async).ok_or_else(|| String::from("overflow")));
    if sum == 0 {
        return Err(String::from("empty"));
    }
    Ok(sum)
}

#[instrument(skip(dyn), ret)]
pub fn apply(dyn: &dyn Fn(u32) -> u32, await: u32) -> u32 {
    let map = |await: u32| dyn(await);
    map(await)
}

pub mod try {
    use logweave_attributes::instrument;

    #[instrument(ret)]
    pub fn dyn(async: u8) -> u8 {
        async * 2
    }
}

#[derive(Debug, Clone, PartialEq)]
pub struct Job {
    pub await: u32,
    pub try: u8,
}

impl Job {
    #[instrument(skip(self), fields(await = self.await, try = self.try), ret)]
    pub fn try(&mut self, dyn: u8) -> u8 {
        self.try += dyn;
        self.try
    }

    #[instrument(err)]
    pub fn await(&mut self, async: u32) -> Result<u32, String> {
        if async == 0 {
            return Err(format!("nothing to wait for after {}", self.await));
        }
        self.await += async;
        Ok(self.await)
    }
}

#[instrument(level = "debug", fields(waited = job.await), ret)]
pub fn waited(job: &Job) -> u32 {
    event!(Level::INFO, "tries {}", job.try);
    job.await
}

#[instrument]
pub fn raw(r#try: u8, r#async: u8) -> u8 {
    r#try + r#async
}

// A method of a 2015 trait may leave a parameter without a pattern; it is not recorded.
#[allow(anonymous_parameters)]
pub trait Describe {
    #[instrument(skip(self), ret)]
    fn describe(&self, u8, label: &str) -> usize {
        label.len()
    }
}

impl Describe for Job {}

#[cfg(test)]
mod tests {
    use super::*;
    use logweave::testing::capture;

    #[test]
    fn functions_with_the_names_of_later_keywords() {
        let double = |x: u32| x * 2;
        let log = capture(|| {
            assert_eq!(async(2, "abc"), 5);
            assert_eq!(parse("4", "5"), Ok(9));
            assert!(parse("4", "x").is_err());
            assert_eq!(checked(1, 2), Ok(3));
            assert_eq!(checked(0, 0), Err(String::from("empty")));
            assert!(checked(1, u32::MAX).is_err());
            assert_eq!(apply(&double, 21), 42);
            assert_eq!(try::dyn(4), 8);
        });
        let expected = [
            "async{try=2 await=abc}",
            "parse{try=4 dyn=5}",
            "  INFO return=?Ok(9)",
            "parse{try=4 dyn=x}",
            "  INFO return=?Err(ParseIntError { kind: InvalidDigit })",
            "checked{try=1 async=2 next=2}",
            "checked{try=0 async=0 next=1}",
            "  ERROR error=%empty",
            "checked{try=1 async=4294967295 next=2}",
            "  ERROR error=%overflow",
            "apply{await=21}",
            "  INFO return=?42",
            "dyn{async=4}",
            "  INFO return=?8",
        ];
        let tree = log.tree();
        let lines: Vec<&str> = tree.lines().collect();
        assert_eq!(lines, expected);
    }

    #[test]
    fn a_parameter_without_a_pattern_is_left_out() {
        let job = Job { await: 0, try: 0 };
        let log = capture(|| {
            assert_eq!(job.describe(7, "abc"), 3);
        });
        assert_eq!(log.tree(), "describe{label=abc}\n  INFO return=?3\n");
    }

    #[test]
    fn fields_and_methods_named_await_and_try() {
        let mut job = Job { await: 1, try: 0 };
        let log = capture(|| {
            assert_eq!(job.try(2), 2);
            assert_eq!(job.await(3), Ok(4));
            assert!(job.await(0).is_err());
            assert_eq!(waited(&job), 4);
            assert_eq!(raw(1, 2), 3);
        });
        assert_eq!(job, Job { await: 4, try: 2 });
        let expected = [
            "try{dyn=2 await=1 try=0}",
            "  INFO return=?2",
            "await{self=?Job { await: 1, try: 2 } async=3}",
            "await{self=?Job { await: 4, try: 2 } async=0}",
            "  ERROR error=%nothing to wait for after 4",
            "waited{job=?Job { await: 4, try: 2 } waited=4}",
            "  INFO tries 2",
            "  DEBUG return=?4",
            "raw{try=1 async=2}",
        ];
        let tree = log.tree();
        let lines: Vec<&str> = tree.lines().collect();
        assert_eq!(lines, expected);
        assert_eq!(log.span("waited").level, Level::DEBUG);
    }
}
