// An argument error inside an `#[async_trait]` impl is reported at its token.
use async_trait::async_trait;
use logweave_attributes::instrument;

#[async_trait]
trait Counter {
    async fn count(&self) -> u8;
}

struct One;

#[async_trait]
impl Counter for One {
    #[instrument(level = "loud", skip_all)]
    async fn count(&self) -> u8 {
        1
    }
}

fn main() {}
