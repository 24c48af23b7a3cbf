// Made by `LW_UPDATE_GOLDEN=1 scripts/test-cli.sh` from annotated.rs: its expansion
// (`logweave-expand --raw`), formatted by rustfmt. Do not edit; `expanded.rs` includes it.
fn plain(a: u8, b: Vec<u8>) -> usize {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __logweave_attr_span;
        let __logweave_attr_guard;
        if ::logweave::level_enabled!(::logweave::Level::INFO)
            || :: logweave :: if_log_enabled ! (:: logweave :: Level :: INFO , {true} else {false})
        {
            __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "plain" , a = :: logweave :: field :: Value :: to_field_value (& a) , b = :: logweave :: field :: debug (& b) ,);
            __logweave_attr_guard = __logweave_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: usize = loop {};
                return __logweave_attr_fake_return;
            }
            {
                ::logweave::event!(::logweave::Level::DEBUG, "inside");
                b.len() + a as usize
            }
        }
    }
}
fn no_params() {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __logweave_attr_span;
        let __logweave_attr_guard;
        if ::logweave::level_enabled!(::logweave::Level::INFO)
            || :: logweave :: if_log_enabled ! (:: logweave :: Level :: INFO , {true} else {false})
        {
            __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "no_params" ,);
            __logweave_attr_guard = __logweave_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: () = loop {};
                return __logweave_attr_fake_return;
            }
            {}
        }
    }
}
fn ret_only(a: u8) -> u8 {
    {}
    let __logweave_attr_span;
    let __logweave_attr_guard;
    if ::logweave::level_enabled!(::logweave::Level::INFO)
        || :: logweave :: if_log_enabled ! (:: logweave :: Level :: INFO , {true} else {false})
    {
        __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "ret_only" , a = :: logweave :: field :: Value :: to_field_value (& a) ,);
        __logweave_attr_guard = __logweave_attr_span.enter();
    }
    fn __logweave_attr_call_once<R, F: ::logweave::__private::FnOnce() -> R>(
        __logweave_attr_body: F,
    ) -> R {
        __logweave_attr_body()
    }
    let x = __logweave_attr_call_once(move || {
        #[allow(
            unknown_lints,
            unreachable_code,
            clippy::diverging_sub_expression,
            clippy::empty_loop,
            clippy::let_unit_value,
            clippy::let_with_type_underscore,
            clippy::needless_return,
            clippy::unreachable
        )]
        if false {
            let __logweave_attr_fake_return: u8 = loop {};
            return __logweave_attr_fake_return;
        }
        {
            if a > 10 {
                return 0;
            }
            a * 2
        }
    });
    :: logweave :: event ! (target : module_path ! () , :: logweave :: Level :: INFO , return = ? x);
    x
}
fn err_only(a: u8) -> Result<u8, String> {
    {}
    let __logweave_attr_span;
    let __logweave_attr_guard;
    if ::logweave::level_enabled!(::logweave::Level::INFO)
        || :: logweave :: if_log_enabled ! (:: logweave :: Level :: INFO , {true} else {false})
    {
        __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "err_only" , a = :: logweave :: field :: Value :: to_field_value (& a) ,);
        __logweave_attr_guard = __logweave_attr_span.enter();
    }
    fn __logweave_attr_call_once<R, F: ::logweave::__private::FnOnce() -> R>(
        __logweave_attr_body: F,
    ) -> R {
        __logweave_attr_body()
    }
    match __logweave_attr_call_once(move || {
        #[allow(
            unknown_lints,
            unreachable_code,
            clippy::diverging_sub_expression,
            clippy::empty_loop,
            clippy::let_unit_value,
            clippy::let_with_type_underscore,
            clippy::needless_return,
            clippy::unreachable
        )]
        if false {
            let __logweave_attr_fake_return: Result<u8, String> = loop {};
            return __logweave_attr_fake_return;
        }
        {
            if a == 0 {
                return Err(String::from("zero"));
            }
            Ok(a)
        }
    }) {
        #[allow(clippy::unit_arg)]
        Ok(x) => Ok(x),
        Err(e) => {
            :: logweave :: event ! (target : module_path ! () , :: logweave :: Level :: ERROR , error = % e);
            Err(e)
        }
    }
}
fn both(a: u8) -> Result<u8, String> {
    {}
    let __logweave_attr_span;
    let __logweave_attr_guard;
    if ::logweave::level_enabled!(::logweave::Level::DEBUG)
        || :: logweave :: if_log_enabled ! (:: logweave :: Level :: DEBUG , {true} else {false})
    {
        __logweave_attr_span = :: logweave :: span ! (target : "app" , :: logweave :: Level :: DEBUG , "both" , a = :: logweave :: field :: Value :: to_field_value (& a) ,);
        __logweave_attr_guard = __logweave_attr_span.enter();
    }
    fn __logweave_attr_call_once<R, F: ::logweave::__private::FnOnce() -> R>(
        __logweave_attr_body: F,
    ) -> R {
        __logweave_attr_body()
    }
    match __logweave_attr_call_once(move || {
        #[allow(
            unknown_lints,
            unreachable_code,
            clippy::diverging_sub_expression,
            clippy::empty_loop,
            clippy::let_unit_value,
            clippy::let_with_type_underscore,
            clippy::needless_return,
            clippy::unreachable
        )]
        if false {
            let __logweave_attr_fake_return: Result<u8, String> = loop {};
            return __logweave_attr_fake_return;
        }
        {
            if a == 0 {
                Err(String::from("zero"))
            } else {
                Ok(a + 1)
            }
        }
    }) {
        #[allow(clippy::unit_arg)]
        Ok(x) => {
            :: logweave :: event ! (target : "app" , :: logweave :: Level :: WARN , return = % x);
            Ok(x)
        }
        Err(e) => {
            :: logweave :: event ! (target : "app" , :: logweave :: Level :: ERROR , error = ? e);
            Err(e)
        }
    }
}
impl Account {
    fn deposit(
        &mut self,
        amount: i64,
        note: &str,
        parent: Option<logweave::Id>,
        causes: &[Span],
    ) -> i64 {
        {}
        #[allow(clippy::suspicious_else_formatting)]
        {
            let __logweave_attr_span;
            let __logweave_attr_guard;
            if ::logweave::level_enabled!(::logweave::Level::INFO)
                || :: logweave :: if_log_enabled ! (:: logweave :: Level :: INFO , {true} else {false})
            {
                __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , parent : :: logweave :: span :: AsId :: as_id (& parent) , :: logweave :: Level :: INFO , SPAN_NAME , self = :: logweave :: field :: debug (& self) , owner = :: logweave :: field :: display (& (self . owner)) , self . balance = :: logweave :: field :: Value :: to_field_value (& (self . balance)) , type = :: logweave :: field :: Value :: to_field_value (& "deposit") , r#fn = :: logweave :: field :: Value :: to_field_value (& 1) , amount = :: logweave :: field :: debug (& amount) , note = :: logweave :: field :: display (& note) , a . b . c = :: logweave :: field :: Value :: to_field_value (& 1) , later = :: logweave :: field :: Value :: to_field_value (& :: logweave :: field :: Empty) , {FIELD_NAME} = :: logweave :: field :: debug (& (amount)) , amount = :: logweave :: field :: debug (& (amount)));
                for cause in causes {
                    __logweave_attr_span.follows_from(cause);
                }
                __logweave_attr_guard = __logweave_attr_span.enter();
            }
            #[warn(clippy::suspicious_else_formatting)]
            {
                #[allow(
                    unknown_lints,
                    unreachable_code,
                    clippy::diverging_sub_expression,
                    clippy::empty_loop,
                    clippy::let_unit_value,
                    clippy::let_with_type_underscore,
                    clippy::needless_return,
                    clippy::unreachable
                )]
                if false {
                    let __logweave_attr_fake_return: i64 = loop {};
                    return __logweave_attr_fake_return;
                }
                {
                    self.balance += amount;
                    Span::current().record("later", self.balance);
                    self.balance
                }
            }
        }
    }
}
async fn async_err(a: u8) -> Result<u8, String> {
    {}
    let __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "async_err" , a = :: logweave :: field :: Value :: to_field_value (& a) ,);
    let __logweave_instrument_future = async move {
        match async move {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: Result<u8, String> = loop {};
                return __logweave_attr_fake_return;
            }
            {
                yield_once().await;
                if a == 0 {
                    return Err(String::from("zero"));
                }
                Ok(a)
            }
        }
        .await
        {
            #[allow(clippy::unit_arg)]
            Ok(x) => Ok(x),
            Err(e) => {
                :: logweave :: event ! (target : module_path ! () , :: logweave :: Level :: ERROR , error = % e);
                Err(e)
            }
        }
    };
    if !__logweave_attr_span.is_disabled() {
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
}
async fn async_ret(a: &str) -> usize {
    {}
    let __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "async_ret" , a = :: logweave :: field :: Value :: to_field_value (& a) ,);
    let __logweave_instrument_future = async move {
        let x = async move {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: usize = loop {};
                return __logweave_attr_fake_return;
            }
            {
                yield_once().await;
                a.len()
            }
        }
        .await;
        :: logweave :: event ! (target : module_path ! () , :: logweave :: Level :: INFO , return = ? x);
        x
    };
    if !__logweave_attr_span.is_disabled() {
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
}
async fn async_both(a: u8, causes: [Option<logweave::Id>; 2]) -> Result<(), u8> {
    {}
    let __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: WARN , "async_both" , a = :: logweave :: field :: Value :: to_field_value (& a) ,);
    let __logweave_instrument_future = async move {
        let __match_scrutinee = async move {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: Result<(), u8> = loop {};
                return __logweave_attr_fake_return;
            }
            {
                yield_once().await;
                if a == 0 {
                    Ok(())
                } else {
                    Err(a)
                }
            }
        }
        .await;
        match __match_scrutinee {
            #[allow(clippy::unit_arg)]
            Ok(x) => {
                :: logweave :: event ! (target : module_path ! () , :: logweave :: Level :: WARN , return = ? x);
                Ok(x)
            }
            Err(e) => {
                :: logweave :: event ! (target : module_path ! () , :: logweave :: Level :: ERROR , error = % e);
                Err(e)
            }
        }
    };
    if !__logweave_attr_span.is_disabled() {
        for cause in causes {
            __logweave_attr_span.follows_from(cause);
        }
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
}
async fn async_plain(v: Vec<u8>) -> u8 {
    {}
    let __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: DEBUG , "async_plain" , v = :: logweave :: field :: debug (& v) , id = :: logweave :: field :: Value :: to_field_value (& :: logweave :: field :: Empty));
    let __logweave_instrument_future = async move {
        #[allow(
            unknown_lints,
            unreachable_code,
            clippy::diverging_sub_expression,
            clippy::empty_loop,
            clippy::let_unit_value,
            clippy::let_with_type_underscore,
            clippy::needless_return,
            clippy::unreachable
        )]
        if false {
            let __logweave_attr_fake_return: u8 = loop {};
            return __logweave_attr_fake_return;
        }
        {
            Span::current().record("id", 9u8);
            yield_once().await;
            ::logweave::event!(::logweave::Level::DEBUG, "sum ready");
            v.iter().sum()
        }
    };
    if !__logweave_attr_span.is_disabled() {
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
}
impl Service {
    fn call(&self, n: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
        ::std::boxed::Box::pin(async move {
            let __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "call" , n = :: logweave :: field :: Value :: to_field_value (& n) , self = :: logweave :: field :: debug (& self) , service = :: logweave :: field :: Value :: to_field_value (& (self . name)));
            let __logweave_instrument_future = async move {
                yield_once().await;
                n + 1
            };
            if !__logweave_attr_span.is_disabled() {
                ::logweave::Instrument::instrument(
                    __logweave_instrument_future,
                    __logweave_attr_span,
                )
                .await
            } else {
                __logweave_instrument_future.await
            }
        })
    }
    fn call_inner(&self, n: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
        async fn inner(_self: &Service, n: u32) -> u32 {
            {}
            let __logweave_attr_span = :: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "call_inner" , self = :: logweave :: field :: debug (& _self) , n = :: logweave :: field :: Value :: to_field_value (& n) , service = :: logweave :: field :: Value :: to_field_value (& (_self . name)));
            let __logweave_instrument_future = async move {
                #[allow(
                    unknown_lints,
                    unreachable_code,
                    clippy::diverging_sub_expression,
                    clippy::empty_loop,
                    clippy::let_unit_value,
                    clippy::let_with_type_underscore,
                    clippy::needless_return,
                    clippy::unreachable
                )]
                if false {
                    let __logweave_attr_fake_return: u32 = loop {};
                    return __logweave_attr_fake_return;
                }
                {
                    yield_once().await;
                    n * 2
                }
            };
            if !__logweave_attr_span.is_disabled() {
                ::logweave::Instrument::instrument(
                    __logweave_instrument_future,
                    __logweave_attr_span,
                )
                .await
            } else {
                __logweave_instrument_future.await
            }
        }
        Box::pin(inner(self, n))
    }
}
